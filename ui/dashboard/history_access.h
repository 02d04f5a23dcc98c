#pragma once
// What the dashboard may read of the long history: a reader of the history file (main thread only)
// and the recorder's one-line notice. Both absent when the program keeps no history.
namespace kestrune {

class HistoryDatabase;
class HistoryRecorder;

struct HistoryAccess {
    HistoryDatabase* reader = nullptr;          // must outlive the dashboard
    const HistoryRecorder* recorder = nullptr;  // read during refresh only; never observed
};

}  // namespace kestrune
