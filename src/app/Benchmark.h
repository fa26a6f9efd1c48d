#pragma once

class FilterSession;

// Times runs of the session's filter on the full Input, one after another. Between runs the window's events
// are handled, so the filter may change meanwhile: each run times whatever filter is current when it starts.
class Benchmark {
public:
    struct Figures {
        double totalMilliseconds = 0; // the runs' times added up; only the filter's own run is timed
        int runs = 0;                 // passes that found a filter to time
    };

    explicit Benchmark(FilterSession& session) : session_(session) {}

    // Makes `passes` passes; a pass with no filter chosen makes no run and handles no events.
    Figures run(int passes);

private:
    // The time of one run, waiting for it while the window's events go on; 0 if it could not run.
    double timeOneRun();

    FilterSession& session_;
};
