// The file reference of a container value: where the file that a container
// shows came from, as three texts (protocol, folder path, file name).
//
// A container remembers it in one of two forms:
// - container data (streams) carries an "FNAM" stream (FNAMParser.h); its
//   path is handed out as stored (for example "/HD/Users/me/");
// - a container that only refers to a file is seen as text: lines of the form
//   name ":" value, one of which holds the file's path in the host's
//   reference form (a line named "imagemac", "filewin", ...); its path is the
//   folder's native path.
// The file name is always handed out escaped as a path element: "%" as "%25",
// the backslash as "%5C" and "/" as "%2F"; SetContainerFileInfo_BinaryData
// takes it in the same form.
//
// Every operation answers an error text, empty on success; outputs that are
// null are not asked for, and outputs are filled only after a success.
#pragma once

#include "core/UniString.h"
#include "sdk/FMXData.h"

// The reference of a container in either form: from its "FNAM" stream when it
// holds streams, else from its text (then *isTextReference becomes true).
// "Container is empty." unless quiet.
UniString GetContainerFileInfo(const fmx::Data& container, UniString* protocol, UniString* path, UniString* fileName,
                               bool* isTextReference, bool quiet);

// The reference held in the "FNAM" stream of container data. Without such a
// stream: "The Container did not have a File Name Stream.", or, when quiet,
// success with empty outputs.
UniString GetContainerFileInfo_BinaryData(const fmx::BinaryData& data, UniString* protocol, UniString* path,
                                          UniString* fileName, bool quiet);

// The reference held in the text form: the line named, ignoring ASCII case,
// "imagemac", else "imagewin", "moviemac", "moviewin", "filemac", "filewin",
// "image", "movie" or "file" (this order decides, not the order of the
// lines), parsed as a host path reference. "No Path Found." when there is
// none. quiet has no effect here.
UniString GetContainerFileInfo_Text(const fmx::Text& text, UniString* protocol, UniString* path, UniString* fileName,
                                    bool quiet);

// Replaces the "FNAM" stream of container data. The three texts are trimmed;
// an empty one is taken from the old stream when there is one, then the
// protocol defaults to kContainerFileProtocol (ContainerPlatform.h) and the
// path to "/". The new stream is built first and replaces the old one last:
// when anything fails, the data keeps its old stream and the reason is
// answered.
UniString SetContainerFileInfo_BinaryData(fmx::BinaryData& data, UniString protocol, UniString path,
                                          UniString fileName);

// A file name in the escaped form of a path element, and back.
UniString EscapeContainerFileName(const UniString& name);
UniString UnescapeContainerFileName(const UniString& name);
