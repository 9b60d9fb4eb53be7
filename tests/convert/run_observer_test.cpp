// A run's news reaches the observer's callbacks with its context, and
// nothing breaks where the observer has none.
#include "convert/run_observer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void HearText(void* context, int part, const char* text) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(part) + " " + text);
}
void HearFailure(void* context, const FailureRecord& record) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string("failure ") + record.shownPath);
}
void HearEnd(void* context) { static_cast<std::vector<std::string>*>(context)->push_back("ended"); }

TEST(RunObserver, EachKindOfNewsReachesItsCallbackWithTheContext) {
    std::vector<std::string> delivered;
    const RunObserver observer{HearText, HearFailure, HearEnd, &delivered};
    ShowRunText(observer, kStatusFilePart, "in");
    ShowRunText(observer, kStatusWorkerPart, "thread=1");
    FailureRecord record;
    record.shownPath = "x.jpg";
    TellFailure(observer, record);
    TellRunEnded(observer);
    EXPECT_EQ(delivered, (std::vector<std::string>{"0 in", "1 thread=1", "failure x.jpg", "ended"}));
}

TEST(RunObserver, AMissingCallbackSkipsItsNewsAndTheOthersStillArrive) {
    // An observer of the texts alone, as a window that shows no failures.
    std::vector<std::string> delivered;
    const RunObserver textsOnly{HearText, nullptr, nullptr, &delivered};
    ShowRunText(textsOnly, kStatusWorkerPart, "thread=1");
    TellFailure(textsOnly, FailureRecord{});
    TellRunEnded(textsOnly);
    ShowRunText(textsOnly, kStatusWorkerPart, "thread=0");
    EXPECT_EQ(delivered, (std::vector<std::string>{"1 thread=1", "1 thread=0"}));
    // None at all: a job that nobody watches.
    const RunObserver none;
    ShowRunText(none, kStatusWorkerPart, "thread=0");
    TellFailure(none, FailureRecord{});
    TellRunEnded(none);
}

}  // namespace
