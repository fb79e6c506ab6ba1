// The host process a run of the plug-in lives in.
//
// A host writes a file out when it quits (it closes its files) or at its own
// checkpoints; its plug-in may be turned off and on, or unloaded and loaded
// again, while its files stay open, their records not yet on the disk. So
// "no other run of the plug-in lives" tells that the host has written the
// file out only across host processes, never within one. Two things answer
// what a run cannot learn from the runs of the plug-in alone:
// - whether it is the first run of the plug-in in its host process: the
//   first run leaves a mark in the process (an abstract socket on Linux, a
//   named mutex on Windows, each named by the process's ID and start time)
//   that the system drops only with the process; a later run, in the same
//   module or in one unloaded and loaded again, finds the name taken. Not the
//   module's statics (they go with the module), not the environment, nothing
//   on the disk;
// - whether the host process of a run that kept rows, or of any other run
//   (its host may hold a file with the plug-in turned off), still lives:
//   every run leaves a record of its process beside the run files
//   ("<run>.host" in the folder "Runs"), from the plug-in's start, before
//   any file is opened, which outlives the run (a run's ".run" file goes at
//   its end in every version) and goes once a later run finds the process
//   gone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Whether a run is the first of the plug-in in its host process.
enum enumHostRun {
  hrFirst,    // no run of the plug-in came before it in this process
  hrAgain,    // one did: the plug-in was turned off and on, or loaded again
  hrUnknown,  // the process cannot tell (the mark cannot be made or looked for)
};

// A host process as a record names it.
struct stcHostProcess {
  // The system's start it ran in (Linux: the boot's ID; empty on Windows,
  // whose process start times are dates, never repeated after a restart).
  std::string strBoot;
  std::int64_t lngID = 0;
  // When it started (Linux: clock ticks since the boot; Windows: its
  // creation time, 100-nanosecond steps since 1601).
  std::int64_t lngStart = 0;
  // A test build's stand-in for another host process within one process of
  // the system (see SetHostProcessSalt); empty in the shipped plug-in.
  std::string strSalt;
  // Of this process only, never written in a record: where no boot's ID
  // tells (Windows), a time in lngStart's steps before which every process
  // ran in an earlier start of the system (the system's start, read as its
  // clock now less the time since it started, less a margin against the
  // clock's drift); 0 where the boot's ID tells or it cannot be read.
  std::int64_t lngSystemStart = 0;
};

// What the system says of a process ID now.
enum enumProcessSeen {
  psMissing,  // no such process
  psRuns,     // it runs (its start time is given)
  psExited,   // it has exited, though the system still lists it
  psRefused,  // the system will not answer for it
};

// ---- Platform seam (audit/structure/posix/, win/) ----
// Marks this process (`self`, as ThisHostProcess read it) as one that runs
// the plug-in, once per run (the mark stays, on purpose, for the process's
// life); answers whether it was marked before.
enumHostRun MarkHostProcess(const stcHostProcess& self) noexcept;
// This process, as a record names it (the system's start with it); false
// when it cannot be read.
bool ThisHostProcess(stcHostProcess* process) noexcept;
// Looks at a process ID; *start receives its start time when it runs.
enumProcessSeen LookAtProcess(std::int64_t id, std::int64_t* start) noexcept;
// Closes a mark MarkHostProcess made (its descriptor or handle).
void DropHostMark(std::intptr_t mark) noexcept;

// ---- Neutral ----
// For a test build or a test program that plays several starts of the host
// in one process: the mark's name and the record carry the salt (empty:
// none, as the shipped plug-in always has it), so that another salt stands
// for another host process, one that has ended (such a program plays one
// host at a time). A mark this module made under an earlier salt is
// dropped.
void SetHostProcessSalt(const std::string& salt) noexcept;
// The salt as the mark's name and the record carry it (empty: none).
std::string HostProcessSaltText();
// Keeps a mark made under a salt, so that the next salt drops it (a mark
// made without one stays for the process's life, and is not kept here).
void KeepHostMark(std::intptr_t mark) noexcept;
// A record's text, and the record read back from one (false: not a record
// of this form).
std::string HostRecordText(const stcHostProcess& process);
bool ParseHostRecord(const std::string& text, stcHostProcess* process);

// What a record tells of its process.
enum enumHostLife {
  hlGone,         // the process has ended: it is missing, has exited, is another
                  // process of that ID, or ran before the system last started
  hlLives,        // another process that runs, or one the system will not answer for
  hlThisProcess,  // this very process (another run of the plug-in in this host, or
                  // this one): it lives, and the system is not asked
  hlUnreadable,   // the record is not one: it tells nothing
};
// Judges a record's text; `self` is this process (null: it cannot be read,
// and the record's process is looked at as if of this start of the
// system), `look` looks at a process ID as LookAtProcess does. A process of
// an earlier start of the system (another boot's ID; where no boot is
// named, created before self's lngSystemStart) is gone without a look.
enumHostLife JudgeHostRecord(const std::string& text, const stcHostProcess* self,
                             const std::function<enumProcessSeen(std::int64_t, std::int64_t*)>& look);
