#include "common/json_reader.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_structural(char c)
{
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// End of the string that opens at `pos` (the index after its closing quote),
// or -1 when it does not close or holds a raw NUL byte. Qt reads such a key
// only up to the NUL when it looks for repeats ("a<NUL>x" and "a<NUL>y" are
// one key to it, and the leak is back), and no JSON writer sends one. With `key` set, the decoded text is stored
// there, escapes resolved, so "a" and "\u0061" are one key as Qt sees them.
int scan_string(QByteArray const& text, int pos, QString* key)
{
    int const size = text.size();
    char const* data = text.constData();
    int run_start = pos + 1;
    for (int i = pos + 1; i < size; ++i) {
        char const c = data[i];
        if (c == '\0')
            return -1;
        if (c == '"') {
            if (key != nullptr)
                key->append(QString::fromUtf8(data + run_start, i - run_start));
            return i + 1;
        }
        if (c != '\\')
            continue;
        if (i + 1 >= size)
            return -1;
        if (key != nullptr)
            key->append(QString::fromUtf8(data + run_start, i - run_start));
        char const e = data[i + 1];
        int consumed = 2;
        if (key != nullptr) {
            switch (e) {
            case 'b':
                key->append(QChar(0x08));
                break;
            case 'f':
                key->append(QChar(0x0C));
                break;
            case 'n':
                key->append(QChar(0x0A));
                break;
            case 'r':
                key->append(QChar(0x0D));
                break;
            case 't':
                key->append(QChar(0x09));
                break;
            case 'u': {
                int unit = 0;
                bool whole = i + 5 < size;
                for (int k = 0; whole && k < 4; ++k) {
                    int const d = hex_digit(data[i + 2 + k]);
                    whole = d >= 0;
                    unit = unit * 16 + d;
                }
                if (whole) {
                    key->append(QChar(static_cast<char16_t>(unit)));
                    consumed = 6;
                } else {
                    key->append(QLatin1Char('u')); // Qt refuses such a text anyway
                }
                break;
            }
            default:
                key->append(QLatin1Char(e));
                break;
            }
        }
        i += consumed - 1;
        run_start = i + 1;
    }
    return -1;
}

enum class Expect {
    value,        // a value (top level, after ':' or after ',' in an array)
    value_or_end, // just after '['
    key,          // after ',' in an object
    key_or_end,   // just after '{'
    colon,        // after a key
    comma_or_end, // after a member or an element
};

struct Frame
{
    bool object = false;
    Expect expect = Expect::value;
    std::vector<int> member_starts;
    QHash<QString, int> members; // key -> index of its latest member
};

} // namespace

bool json_without_repeated_keys(QByteArray const& text, QByteArray& out, int* error_offset)
{
    int const size = text.size();
    char const* data = text.constData();
    std::vector<std::pair<int, int>> removed;
    std::vector<Frame> stack;
    bool top_done = false;
    int pos = 0;
    // Qt skips a leading byte-order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        pos = 3;

    auto const fail = [&](int at) {
        if (error_offset != nullptr)
            *error_offset = at;
        return false;
    };
    // A value has ended: its container now waits for a separator.
    auto const value_done = [&]() {
        if (stack.empty())
            top_done = true;
        else
            stack.back().expect = Expect::comma_or_end;
    };
    auto const takes_value = [&]() {
        if (stack.empty())
            return !top_done;
        const Expect e = stack.back().expect;
        return e == Expect::value || e == Expect::value_or_end;
    };

    while (pos < size && !top_done) {
        char const c = data[pos];
        if (is_space(c)) {
            ++pos;
            continue;
        }
        Frame* frame = stack.empty() ? nullptr : &stack.back();
        if (frame != nullptr && frame->object
            && (frame->expect == Expect::key || frame->expect == Expect::key_or_end)) {
            if (c == '}' && frame->expect == Expect::key_or_end) {
                stack.pop_back();
                ++pos;
                value_done();
                continue;
            }
            if (c != '"')
                return fail(pos);
            QString key;
            int const end = scan_string(text, pos, &key);
            if (end < 0)
                return fail(pos);
            int const index = int(frame->member_starts.size());
            frame->member_starts.push_back(pos);
            auto const earlier = frame->members.find(key);
            if (earlier != frame->members.end()) {
                // Qt keeps the last member: drop the earlier one together
                // with the separator behind it, up to the next member.
                int const first = earlier.value();
                removed.emplace_back(frame->member_starts[size_t(first)], frame->member_starts[size_t(first) + 1]);
                earlier.value() = index;
            } else {
                frame->members.insert(key, index);
            }
            frame->expect = Expect::colon;
            pos = end;
            continue;
        }
        switch (c) {
        case ':':
            if (frame == nullptr || frame->expect != Expect::colon)
                return fail(pos);
            frame->expect = Expect::value;
            ++pos;
            break;
        case ',':
            if (frame == nullptr || frame->expect != Expect::comma_or_end)
                return fail(pos);
            frame->expect = frame->object ? Expect::key : Expect::value;
            ++pos;
            break;
        case '}':
        case ']': {
            bool const closes_object = c == '}';
            if (frame == nullptr || frame->object != closes_object
                || (frame->expect != Expect::comma_or_end && frame->expect != Expect::value_or_end))
                return fail(pos);
            stack.pop_back();
            ++pos;
            value_done();
            break;
        }
        case '{':
        case '[': {
            if (!takes_value())
                return fail(pos);
            Frame next;
            next.object = c == '{';
            next.expect = next.object ? Expect::key_or_end : Expect::value_or_end;
            stack.push_back(std::move(next));
            ++pos;
            break;
        }
        case '"': {
            if (!takes_value())
                return fail(pos);
            int const end = scan_string(text, pos, nullptr);
            if (end < 0)
                return fail(pos);
            pos = end;
            value_done();
            break;
        }
        default: {
            // A number or a literal; Qt judges its spelling.
            if (!takes_value())
                return fail(pos);
            while (pos < size && !is_space(data[pos]) && !is_structural(data[pos]))
                ++pos;
            value_done();
            break;
        }
        }
    }
    if (!top_done)
        return fail(pos);

    if (removed.empty()) {
        out = text;
        return true;
    }
    // Spans may nest (a repeated key inside a member that is itself
    // dropped): keep what no span covers.
    std::sort(removed.begin(), removed.end());
    QByteArray kept;
    kept.reserve(size);
    int from = 0;
    for (auto const& span : removed) {
        if (span.first > from)
            kept.append(data + from, span.first - from);
        from = std::max(from, span.second);
    }
    kept.append(data + from, size - from);
    out = kept;
    return true;
}

QJsonDocument read_json_document(QByteArray const& text, QJsonParseError* error)
{
    QByteArray clean;
    int offset = 0;
    if (!json_without_repeated_keys(text, clean, &offset)) {
        if (error != nullptr) {
            error->offset = offset;
            error->error = offset >= text.size() ? QJsonParseError::UnterminatedObject : QJsonParseError::IllegalValue;
        }
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(clean, error);
}
