// ScpiErrorQueue: a detail from the wire is made printable and cut before it is stored.
#include "scpi/ScpiErrorQueue.h"

#include "scpi/ScpiError.h"
#include "scpi/ScpiResponse.h"

void ScpiErrorQueue::push(int code, std::string_view detail)
{
    if (entries_.size() >= Capacity) {
        entries_.back() = {ScpiError::QueueOverflow, {}};
        return;
    }
    // the detail may be a client's bytes: no control characters, no bytes above ASCII, a quote doubled
    // when the entry is written out
    std::string clean;
    for (const char c : detail.substr(0, DetailLimit))
        clean += c >= ' ' && c <= '~' ? c : '?';
    entries_.push_back({code, std::move(clean)});
}

std::string ScpiErrorQueue::response(const Entry& entry)
{
    std::string text(ScpiError::text(entry.code));
    if (!entry.detail.empty())
        text += ";" + entry.detail;
    return std::to_string(entry.code) + "," + ScpiResponse::quoted(text);
}

std::string ScpiErrorQueue::next()
{
    if (entries_.empty())
        return response({ScpiError::None, {}});
    const Entry oldest = std::move(entries_.front());
    entries_.pop_front();
    return response(oldest);
}

std::string ScpiErrorQueue::all()
{
    if (entries_.empty())
        return next();
    std::string text;
    // appended piece by piece, since g++ 12 warns falsely (-Wrestrict) about "," + a temporary string
    while (!entries_.empty()) {
        if (!text.empty())
            text += ',';
        text += next();
    }
    return text;
}
