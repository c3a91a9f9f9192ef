#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

// Prints the runs as the console does and keeps, for the summary after
// them, each benchmark's seconds per operation: the median with
// repetitions, otherwise the one run. Keys are "open/1000" for a benchmark
// with an argument, "palmares" for one without.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    // The largest of each counter over the runs of a benchmark (its
    // repetitions; with only the aggregates reported, their "max" where the
    // benchmark computes one): "keystroke_journal/1000000" -> "slowest_ms"
    // -> value.
    std::map<std::string, std::map<std::string, double>> largest;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred || r.iterations <= 0)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool max = r.run_type == Run::RT_Aggregate && r.aggregate_name == "max";
            if (r.run_type == Run::RT_Aggregate && !median && !max)
                continue;
            const std::string key =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "max") {
                for (const auto &[name, counter] : r.counters) {
                    auto [it, fresh] = largest[key].emplace(name, counter.value);
                    if (!fresh)
                        it->second = std::max(it->second, double(counter.value));
                }
            }
            if (max)
                continue; // its counters only
            if (median || !m_medians.count(key))
                seconds[key] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (median)
                m_medians.insert(key);
        }
    }

    // Seconds per operation, -1 when the benchmark did not run.
    double get(const std::string &name) const
    {
        const auto it = seconds.find(name);
        return it == seconds.end() ? -1.0 : it->second;
    }
    double get(const std::string &name, int n) const { return get(name + "/" + std::to_string(n)); }
    // The largest value of a counter, -1 when it was not reported.
    double counter(const std::string &name, int n, const std::string &counterName) const
    {
        const auto it = largest.find(name + "/" + std::to_string(n));
        if (it == largest.end())
            return -1.0;
        const auto c = it->second.find(counterName);
        return c == it->second.end() ? -1.0 : c->second;
    }

private:
    std::set<std::string> m_medians;
};
