// Binding the host's optional file-SQL entry points (sdk/FMXFileSql.h).
//
// Older hosts' plug-in libraries lack the six file-SQL entry points; a plug-in
// DLL that imported them would not load there at all. So the Windows build
// imports none of them: it defines forwarders of the same names that call
// the addresses bound here, and answer as a host without them while an
// address is missing (no row vector, 0 rows, empty, an empty row, nothing,
// host error 1223). Elsewhere the plug-in links them directly and both
// functions do nothing.
#pragma once

// Looks up the host's loaded plug-in library ("FMWrapper.DLL") and binds the
// six entry points it exports (each missing one stays unbound). Called once,
// first in the plug-in's initialisation, before any external function runs.
void InitFMWrapperEntryPoints();

// Binds the six entry points from the given loaded module (null: none), in
// place of the host's library; the seam that tests use.
void BindFMWrapperEntryPoints(void* module);
