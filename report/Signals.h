// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP in velistra-report. During the diagnostic the
// first of them is a click on "Stop it": the run ends at its next poll and
// the report shows what it found, which is the diagnostic's result. A second
// one, or one at any other time, ends the program at once with one line on
// standard error, by that signal, as a parent expects of a killed child.
// A signal that was ignored when the program started (nohup, a background
// job of a script) stays ignored.

namespace report {

// Installs the handlers; `terminal`: standard error is a terminal, whose
// progress line the message takes away first.
void HandleSignals(bool terminal);

// What the program does now ("the benchmark"), for that one line; the text
// must live as long as the program.
void SignalPart(const char* part);

// On for the time of a diagnostic run: a signal asks for a stop. Off: a
// signal ends the program.
void CatchStopSignals(bool on);

// Whether a stop was asked for since the last call.
bool StopSignalArrived();

}  // namespace report
