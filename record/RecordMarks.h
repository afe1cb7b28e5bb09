// RecordMarks: where a record's module was stopped, started and reset, placed from its rows' notes and counts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

enum class MarkKind { Stop, Start, Reset };

struct RecordMark {
    // Where it happened on the record's PC time, as near as the counts tell.
    double pcSeconds;
    MarkKind kind;
};

// "Stop", "Start", "Reset": as the buttons and commands name them.
const char* markName(MarkKind kind);

// Fed every well-formed row in the record's order. A row notes a Stop, a Start or a Reset only when
// watch first saw it; the count tells when, between that row and the one before, it happened: the module
// stood at the count it stopped at, and counts from 0 after a Reset and on from the stopped count after
// a Start. A Reset of a stopped module leaves it stopped; a later running reading is then its Start.
class RecordMarks {
public:
    struct Row {
        std::optional<double> pcSeconds;
        // Where the row has a count on the module's clock, running or not.
        std::optional<double> moduleSeconds;
        bool hasOffset = false;
        // A stopped row that shows the reading before to have held the stopped count already
        // (SegmentFit::stood): the Stop came before that reading.
        bool stood = false;
        std::string_view note;
    };

    void add(const Row& row);
    const std::vector<RecordMark>& marks() const { return marks_; }

private:
    struct Reading {
        double pcSeconds, moduleSeconds;
        // The first count of the record: a module that stands at it may have stood since before.
        bool first = false;
    };

    void mark(MarkKind kind, double estimate, double since, double pcSeconds);
    // The reading of the running module that a Stop followed: the last one, or where that one `stood`
    // at the stopped count already, the one before it, else that one unless the record began there.
    std::optional<Reading> beforeStop(bool stood) const;

    std::vector<RecordMark> marks_;
    // The last two readings of a running module, newest last: the newest may already hold the stopped count.
    std::vector<Reading> running_;
    // The last row with a count on the module's clock.
    std::optional<Reading> counted_;
    bool stopped_ = false;
    // While stopped: the module seconds that a Start counts on from, and the last time it was seen standing.
    double stoppedAt_ = 0, seenStopped_ = 0;
};
