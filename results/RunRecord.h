// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A complete RUN as a result file holds it, made from the engine's typed
// results, whichever front end ran it.

#include <chrono>
#include <string>

#include "ProbeResults.h"
#include "ResultRecord.h"
#include "Results.h"
#include "Topology.h"

namespace results {

// The CPU Info page's figures as values.
Processor MakeProcessor(const sysinfo::ProbeResults& probe,
                        const sysinfo::Identification& identification);

// The three groups with their rows, the scores, the total and the result
// code of a run. With `explain`, each row carries what its mark stands for.
Benchmark MakeBenchmark(const bench::Results& results, bool explain);

// The whole record of a complete run started at `started`.
ResultRecord MakeRecord(const std::string& program, std::chrono::system_clock::time_point started,
                        const sysinfo::ProbeResults& probe,
                        const sysinfo::Identification& identification,
                        const bench::Results& results, bool explain);

// "2026-03-01T12:34:56Z".
std::string IsoTime(std::chrono::system_clock::time_point t);

}  // namespace results
