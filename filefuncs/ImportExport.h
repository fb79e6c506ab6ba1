// File_Import and File_Export: files move between the disk and container
// values.
//
// A container's data is a list of streams, each named by a four-character
// code: the file's bytes ("JPEG", "GIFf", "FILE", or a code the user gives),
// a picture's size ("SIZE": width and height, each 16 bits big-endian) and the
// file reference ("FNAM", ContainerInfo.h). Import reads a file into new
// container data with these streams; export writes the file a container holds
// into a folder, named after the container's file reference or the name the
// user gives, with the extension of the stream's type. A container that only
// refers to a file is exported by copying that file; a text given in place of
// a container is written as a text file.
//
// Both workers take the named values that the file functions' callback
// gathered from the arguments. Every path and name passes FileArguments first.
// What writes never writes through a symbolic link: an exported file is made
// exclusively (any entry of its name, a dangling link too, counts as taken)
// and a text export replaces the entry of its name itself.
#pragma once

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "sdk/FMXData.h"

// Reads "File" (required) and "Type" (optional). On success the new container
// data is the result and the answer is empty; otherwise the answer is the
// error text and the result is left as it was.
UniString DoFileImport(clsMultiVar* values, fmx::Data& result);

// Reads "Path" (required), "SaveAs" and "ReqType" (optional) and writes the
// container's file into the folder Path names; answers a text naming what was
// written, or an error text.
clsSingleVar DoFileExport(const fmx::Data& container, clsMultiVar* values);
