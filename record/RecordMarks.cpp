// RecordMarks: a small state of the module, running or stopped, followed through the notes.
#include "record/RecordMarks.h"

#include <algorithm>

#include "record/RecordFormat.h"

const char* markName(MarkKind kind)
{
    switch (kind) {
    case MarkKind::Stop:
        return "Stop";
    case MarkKind::Start:
        return "Start";
    case MarkKind::Reset:
        return "Reset";
    }
    // A value outside the three kinds gives an empty name.
    return "";
}

// The estimate is clamped into the span from since to pcSeconds: estimate 12.5, since 10 and
// pcSeconds 12 give a mark at 12.
void RecordMarks::mark(MarkKind kind, double estimate, double since, double pcSeconds)
{
    // between the reading before and this one; a PC clock stepped back leaves no such span
    marks_.push_back({since <= pcSeconds ? std::clamp(estimate, since, pcSeconds) : pcSeconds, kind});
}

std::optional<RecordMarks::Reading> RecordMarks::beforeStop(bool stood) const
{
    // With stood, the newest reading already held the stopped count, so the Stop came before it
    // and the reading before that is used.
    if (stood && running_.size() >= 2)
        return running_[running_.size() - 2];
    if (running_.empty() || (stood && running_.back().first))
        return std::nullopt;
    return running_.back();
}

void RecordMarks::add(const Row& row)
{
    const auto has = [&](std::string_view note) { return row.note.find(note) != std::string_view::npos; };
    if (has(RecordNote::Continued)) {
        // another watch: what the module did in between is not in the record
        running_.clear();
        counted_.reset();
        stopped_ = false;
    }
    if (!row.pcSeconds || !row.moduleSeconds)
        return;
    const Reading here{*row.pcSeconds, *row.moduleSeconds, !counted_};
    const double since = counted_ ? counted_->pcSeconds : here.pcSeconds;
    counted_ = here;
    if (has(RecordNote::ModuleReset)) {
        // The count starts again from 0, so the Reset lies moduleSeconds before this reading: pc
        // 100 and module 3.5 give 96.5.
        mark(MarkKind::Reset, here.pcSeconds - here.moduleSeconds, since, here.pcSeconds);
        stoppedAt_ = 0;
        running_.clear();
        if (!stopped_)
            running_.push_back(here);
        return;
    }
    if (has(RecordNote::ModuleStopped)) {
        if (!stopped_) {
            // The module stood at its stopped count, so its seconds past the earlier reading place
            // the Stop: before at pc 50 and module 20, here at module 21.2, gives 51.2.
            if (const auto before = beforeStop(row.stood))
                mark(MarkKind::Stop, before->pcSeconds + (here.moduleSeconds - before->moduleSeconds),
                     before->pcSeconds, here.pcSeconds);
            stopped_ = true;
        }
        stoppedAt_ = here.moduleSeconds;
        seenStopped_ = here.pcSeconds;
        running_.clear();
        return;
    }
    // A row without an offset still moves counted_, but it neither starts a stopped module nor
    // joins running_.
    if (!row.hasOffset)
        return;
    if (stopped_) {
        // The module counted on from stoppedAt_: stoppedAt_ 21.2, module 24.2 and pc 80 give a
        // Start at 77.
        mark(MarkKind::Start, here.pcSeconds - (here.moduleSeconds - stoppedAt_), seenStopped_, here.pcSeconds);
        stopped_ = false;
    }
    if (running_.size() == 2)
        running_.erase(running_.begin());
    running_.push_back(here);
}
