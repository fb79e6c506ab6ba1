// The host's side of the SDK layer.
//
// The plug-in talks to its host only through the fmx classes. Whatever the
// host must do for them (evaluate a calculation, run SQL, keep the registered
// external functions) goes through the one HostBridge that the host installs
// at start with SetHostBridge. ExprEnv forwards to it; the plug-in never sees
// the host's internals. Without a bridge every request answers
// kErrNotImplemented, as would a host that lacks the call.
#pragma once

#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class Text;
class Data;
class DataVect;
class RowVect;
class QuadChar;
class ExprEnv;

// The signature of an external function's callback: function ID, the
// calculation environment of the call, the arguments and the result slot; it
// answers a host error code.
typedef errcode (*ExtPluginType)(int16 functionId, const ExprEnv& environment,
                                 const DataVect& arguments, Data& result);

// Host state that a calculation environment is attached to (the file,
// layout and record a calculation runs in). The host derives its own kind;
// the SDK only carries it from the host back to the host.
class FMX_API HostContext {
 public:
  virtual ~HostContext();
};

class FMX_API HostBridge {
 public:
  virtual ~HostBridge();

  // Evaluates `expression` in the host state `environment` is attached to.
  virtual errcode Evaluate(const ExprEnv& environment, const Text& expression, Data& result);

  // Runs an SQL statement against the environment's file; the answer is one
  // text, values joined by `columnSeparator`, rows by `rowSeparator`. On an
  // error the result may hold the host's description of it.
  virtual errcode ExecuteSQL(const ExprEnv& environment, const Text& expression, Data& result,
                             uint16 columnSeparator, uint16 rowSeparator);

  // Runs an SQL statement against the named open file (an empty name: the
  // environment's file) with `parameters`; the answer is one DataVect per row.
  // On an error the first value of the first row may describe it.
  virtual errcode ExecuteFileSQL(const ExprEnv& environment, const Text& expression,
                                 const Text& fileName, const DataVect& parameters,
                                 RowVect& result);

  // Adds an external function under the plug-in id and function id; a
  // maximum of -1 allows any number of arguments.
  virtual errcode RegisterExternalFunction(const QuadChar& pluginId, int16 functionId,
                                           const Text& functionName,
                                           const Text& functionPrototype, int16 minArgs,
                                           int16 maxArgs, uint32 compatibleFlags,
                                           ExtPluginType callback);

  // Removes an external function; removing one that is not there answers an
  // error code and changes nothing.
  virtual errcode UnRegisterExternalFunction(const QuadChar& pluginId, int16 functionId);
};

// Installs the host's bridge (not owned; null removes it). Called by the host
// before it loads a plug-in and after it has unloaded the last one.
FMX_API void SetHostBridge(HostBridge* bridge);
FMX_API HostBridge* GetHostBridge();

}  // namespace fmx
