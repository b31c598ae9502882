// The one JSON reader and writer of the records: simdjson's DOM parser walked by the field
// tables of Reflect.h, and a hand-written writer. Numbers follow the game's rules: a float
// where an integer is expected truncates toward zero (saturating at the type's range), a
// text that is not a number gives 0. Large package texts are split at the members of their
// record lists and those are parsed and built on several threads (see ReadLargeRecord).
#include "src/data/RecordJson.h"
#include "src/data/JsonBracketIndex.h"
#include "src/data/MemoryAdvice.h"
#include "src/data/RunPieces.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel {
namespace {

using namespace simdjson;
using Refl::Kind;
using Refl::TypeDesc;

static_assert(RecordJson::PADDING >= SIMDJSON_PADDING);

// Documents larger than this get a parser of their own that is freed afterwards, so a
// 20 MB package does not keep its parse buffers for the rest of the run.
constexpr std::size_t SHARED_PARSER_LIMIT = 1 << 20;
// Deeper object graphs are written as null (a cycle made by code must not recurse forever).
constexpr int MAX_WRITE_DEPTH = 512;

bool KeyEquals(std::string_view key, std::string_view name) {
    if (key.size() != name.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(key[i]), b = static_cast<unsigned char>(name[i]);
        if (a == b) continue;
        if ((a | 0x20) != (b | 0x20) || (a | 0x20) < 'a' || (a | 0x20) > 'z') return false;
    }
    return true;
}

template <class I>
I Saturate(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}

// A number written as text: integer or decimal, else 0.
double NumberFromText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec != std::errc() || ptr != s.data() + s.size()) return 0;
    return d;
}

template <class I>
bool ReadInteger(dom::element el, I& out) {
    switch (el.type()) {
        case dom::element_type::INT64: {
            int64_t v = el.get_int64().value_unsafe();
            if constexpr (sizeof(I) < sizeof(int64_t)) {
                if (v < std::numeric_limits<I>::min()) v = std::numeric_limits<I>::min();
                if (v > std::numeric_limits<I>::max()) v = std::numeric_limits<I>::max();
            }
            out = static_cast<I>(v);
            return true;
        }
        case dom::element_type::UINT64: {
            uint64_t v = el.get_uint64().value_unsafe();
            out = v > static_cast<uint64_t>(std::numeric_limits<I>::max()) ? std::numeric_limits<I>::max()
                                                                           : static_cast<I>(v);
            return true;
        }
        case dom::element_type::DOUBLE:
            out = Saturate<I>(el.get_double().value_unsafe());
            return true;
        case dom::element_type::BOOL:
            out = el.get_bool().value_unsafe() ? 1 : 0;
            return true;
        case dom::element_type::STRING: {
            std::string_view s = el.get_string().value_unsafe();
            // Whole integers are parsed exactly (a long id must not lose digits through double).
            int64_t iv = 0;
            auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), iv);
            if (ec == std::errc() && ptr == s.data() + s.size()) {
                if constexpr (sizeof(I) < sizeof(int64_t))
                    out = Saturate<I>(static_cast<double>(iv));
                else
                    out = static_cast<I>(iv);
            } else {
                out = Saturate<I>(NumberFromText(s));
            }
            return true;
        }
        default:
            return false;  // null, object, array: keep the default
    }
}

template <class F>
bool ReadFloating(dom::element el, F& out) {
    switch (el.type()) {
        case dom::element_type::INT64:
            out = static_cast<F>(el.get_int64().value_unsafe());
            return true;
        case dom::element_type::UINT64:
            out = static_cast<F>(el.get_uint64().value_unsafe());
            return true;
        case dom::element_type::DOUBLE:
            out = static_cast<F>(el.get_double().value_unsafe());
            return true;
        case dom::element_type::BOOL:
            out = el.get_bool().value_unsafe() ? 1 : 0;
            return true;
        case dom::element_type::STRING:
            out = static_cast<F>(NumberFromText(el.get_string().value_unsafe()));
            return true;
        default:
            return false;
    }
}

void ReadValue(dom::element el, const TypeDesc& t, void* obj);

// A list of at least this many records is read by several threads: the document tree is
// read-only once parsed and every record goes to its own slot, so the order is kept. This
// is what makes the 20 MB packages load fast; the small files stay on one thread.
constexpr std::size_t PARALLEL_MIN_RECORDS = 256;
thread_local bool tInWorker = false;  // nested lists of a worker stay on its thread

void ReadRecordsInParallel(dom::array items, const TypeDesc& t, const TypeDesc& e, void* obj) {
    std::vector<dom::element> objects;
    objects.reserve(items.size());
    for (dom::element item : items)
        if (item.type() == dom::element_type::OBJECT) objects.push_back(item);
    t.resize(obj, objects.size());
    if (objects.empty()) return;
    unsigned threads = PieceThreads();
    std::size_t per = (objects.size() + threads - 1) / threads;
    auto work = [&](std::size_t from, std::size_t to) {
        tInWorker = true;
        for (std::size_t i = from; i < to; ++i) ReadValue(objects[i], e, t.slot(obj, i));
        tInWorker = false;
    };
    const auto ranges = static_cast<unsigned>((objects.size() + per - 1) / per);
    RunPieces(ranges, [&](unsigned k) { work(k * per, std::min(objects.size(), (k + 1) * per)); });
}

void ReadRecord(dom::object object, const TypeDesc& t, void* obj) {
    const auto& fields = t.fields;
    const std::size_t count = fields.size();
    std::size_t hint = 0;  // keys usually come in declaration order
    for (auto [key, value] : object) {
        const Refl::FieldDesc* match = nullptr;
        for (std::size_t n = 0; n < count; ++n) {
            std::size_t i = hint + n < count ? hint + n : hint + n - count;
            if (KeyEquals(key, fields[i].name)) {
                match = &fields[i];
                hint = i + 1 < count ? i + 1 : 0;
                break;
            }
        }
        if (match) ReadValue(value, match->type(), match->access(obj));
    }
}

void ReadValue(dom::element el, const TypeDesc& t, void* obj) {
    switch (t.kind) {
        case Kind::Bool: {
            bool& b = *static_cast<bool*>(obj);
            switch (el.type()) {
                case dom::element_type::BOOL:
                    b = el.get_bool().value_unsafe();
                    break;
                case dom::element_type::INT64:
                case dom::element_type::UINT64:
                case dom::element_type::DOUBLE: {
                    double d = 0;
                    ReadFloating(el, d);
                    b = d != 0;
                    break;
                }
                case dom::element_type::STRING: {
                    std::string_view s = el.get_string().value_unsafe();
                    if (KeyEquals(s, "true"))
                        b = true;
                    else if (KeyEquals(s, "false"))
                        b = false;
                    else
                        b = NumberFromText(s) != 0;
                    break;
                }
                default:
                    break;
            }
            return;
        }
        case Kind::Int32:
            ReadInteger(el, *static_cast<int32_t*>(obj));
            return;
        case Kind::Enum32: {
            int32_t v = 0;
            if (ReadInteger(el, v)) std::memcpy(obj, &v, sizeof v);
            return;
        }
        case Kind::Int64:
            ReadInteger(el, *static_cast<int64_t*>(obj));
            return;
        case Kind::Float:
            ReadFloating(el, *static_cast<float*>(obj));
            return;
        case Kind::Double:
            ReadFloating(el, *static_cast<double*>(obj));
            return;
        case Kind::String: {
            auto& s = *static_cast<std::string*>(obj);
            switch (el.type()) {
                case dom::element_type::STRING:
                    s.assign(el.get_string().value_unsafe());
                    break;
                case dom::element_type::INT64:
                    s = std::to_string(el.get_int64().value_unsafe());
                    break;
                case dom::element_type::UINT64:
                    s = std::to_string(el.get_uint64().value_unsafe());
                    break;
                case dom::element_type::DOUBLE: {
                    char buf[32];
                    auto r = std::to_chars(buf, buf + sizeof buf, el.get_double().value_unsafe());
                    s.assign(buf, r.ptr);
                    break;
                }
                case dom::element_type::BOOL:
                    s = el.get_bool().value_unsafe() ? "true" : "false";
                    break;
                case dom::element_type::NULL_VALUE:
                    s.clear();
                    break;
                default:
                    break;
            }
            return;
        }
        case Kind::Record:
            if (el.type() == dom::element_type::OBJECT) ReadRecord(el.get_object().value_unsafe(), t, obj);
            return;
        case Kind::Vector: {
            if (el.type() == dom::element_type::NULL_VALUE) {
                t.clear(obj);
                return;
            }
            if (el.type() != dom::element_type::ARRAY) return;
            t.clear(obj);
            const TypeDesc& e = t.elem();
            // A null among records is dropped, and so is a member of the wrong kind (a number
            // among records): every consumer may assume list members exist.
            const bool ofPointers = e.kind == Kind::SharedPtr;
            const bool ofRecords = ofPointers && e.elem().kind == Kind::Record;
            dom::array items =
                el.get_array().value_unsafe();  // a named copy: the result object is a temporary
            if (ofRecords && !tInWorker && items.size() >= PARALLEL_MIN_RECORDS) {
                ReadRecordsInParallel(items, t, e, obj);
                return;
            }
            for (dom::element item : items) {
                if (ofPointers && item.type() == dom::element_type::NULL_VALUE) continue;
                if (ofRecords && item.type() != dom::element_type::OBJECT) continue;
                ReadValue(item, e, t.append(obj));
            }
            return;
        }
        case Kind::SharedPtr:
        case Kind::Optional: {
            if (el.type() == dom::element_type::NULL_VALUE) {
                t.reset(obj);
                return;
            }
            const TypeDesc& e = t.elem();
            // A value of the wrong kind (a number where a record is expected) stays absent.
            if (e.kind == Kind::Record && el.type() != dom::element_type::OBJECT) return;
            if (e.kind == Kind::Vector && el.type() != dom::element_type::ARRAY) return;
            ReadValue(el, e, t.make(obj));
            return;
        }
    }
}

Eng::Status ReadRoot(dom::parser& parser, const char* data, std::size_t size, bool copy, std::string* release,
                     const TypeDesc& t, void* obj) {
    dom::element root;
    auto error = parser.parse(data, size, copy).get(root);
    if (error) return Eng::Fail(std::string("JSON: ") + error_message(error));
    // The document tree holds its own copy of every string: the text can go before the
    // records are built, which keeps the peak memory of a large package down.
    if (release) std::string().swap(*release);
    Kind want = t.kind;
    const TypeDesc* inner = &t;
    if (want == Kind::SharedPtr || want == Kind::Optional) {
        if (root.type() == dom::element_type::NULL_VALUE)
            return Eng::Fail("JSON: the text holds null, not a record");
        inner = &t.elem();
        want = inner->kind;
    }
    if (want == Kind::Record && root.type() != dom::element_type::OBJECT)
        return Eng::Fail(std::string("JSON: expected an object for ") + inner->name);
    if (want == Kind::Vector && root.type() != dom::element_type::ARRAY)
        return Eng::Fail("JSON: expected an array");
    ReadValue(root, t, obj);
    return {};
}

// A large padded text whose root is a record is read in pieces: a light scan finds the root's
// fields and the span of every member of each list of records, then several threads
// parse the members one by one with small parsers of their own and build the records. No
// tree of the whole document is made, which halves the peak memory and avoids the page
// faults of its fresh buffers; the text stays until the records are built.
struct RootPart {
    const Refl::FieldDesc* field = nullptr;  // matched field; null for an unknown key (only checked)
    bool list = false;                       // a list of records whose members are in `spans`
    std::vector<std::string_view> spans;     // list: its record members; otherwise: the one value
    std::vector<std::string_view> dropped;   // list: members that are not records (only checked)
};

Eng::Status JsonFail(error_code error) {
    return Eng::Fail(std::string("JSON: ") + error_message(error));
}

bool IsRecordList(const TypeDesc& t) {
    return t.kind == Kind::Vector && t.elem().kind == Kind::SharedPtr && t.elem().elem().kind == Kind::Record;
}

// Finds the spans of the root's values with a light scan: only strings and brackets are
// followed. Every span found is later parsed in full by simdjson, and the root's keys are
// too, so what the scan lets through is still checked; the scan itself only has to find
// where each value ends.
struct RootScanner {
    const char* p;    // next byte
    const char* end;  // end of the text (the buffer is padded behind it)

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipBlanks() {
        while (p < end && IsBlank(*p)) ++p;
    }
    static bool IsSpecial(char c) {
        return c == '"' || c == '\\' || c == '{' || c == '}' || c == '[' || c == ']';
    }
    // The next byte at or after q that is a quote, a backslash or (with `brackets`) a
    // bracket; `end` when there is none.
    template <bool brackets>
    const char* Next(const char* q) const {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\');
        const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
        const __m128i openList = _mm_set1_epi8('['), closeList = _mm_set1_epi8(']');
        while (q + 16 <= end) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash));
            if constexpr (brackets)
                hit = _mm_or_si128(
                    hit,
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, openList), _mm_cmpeq_epi8(v, closeList))));
            if (int mask = _mm_movemask_epi8(hit)) return q + __builtin_ctz(static_cast<unsigned>(mask));
            q += 16;
        }
#endif
        if constexpr (brackets)
            while (q < end && !IsSpecial(*q)) ++q;
        else
            while (q < end && *q != '"' && *q != '\\') ++q;
        return q;
    }
    // Past the string that starts at p (on its quote); false when it never closes.
    bool SkipString() {
        const char* q = p + 1;
        for (;;) {
            q = Next<false>(q);
            if (q >= end) return false;
            if (*q == '"') break;
            q += 2;  // an escape: the escaped byte is never the end of the string
        }
        p = q + 1;
        return true;
    }
    // Past the value that starts at p; false when it runs past the end.
    bool SkipValue() {
        if (p >= end) return false;
        if (*p == '"') return SkipString();
        if (*p != '{' && *p != '[') {
            // A number or a literal: up to the next separator.
            while (p < end && !IsBlank(*p) && *p != ',' && *p != '}' && *p != ']') ++p;
            return true;
        }
        int depth = 0;
        for (;;) {
            p = Next<true>(p);
            if (p >= end) return false;
            switch (*p) {
                case '"':
                    if (!SkipString()) return false;
                    continue;
                case '{':
                case '[':
                    ++depth;
                    break;
                case '}':
                case ']':
                    if (--depth == 0) {
                        ++p;
                        return true;
                    }
                    break;
                default:
                    break;  // a backslash outside a string: the parse of the span refuses it
            }
            ++p;
        }
    }
};

Eng::Status SplitRoot(const char* data, std::size_t size, const TypeDesc& t, std::vector<RootPart>& parts) {
    const Eng::Status bad = Eng::Fail("JSON: malformed text");
    RootScanner s{data, data + size};
    dom::parser keyParser;  // the root's keys, checked and unescaped by the real parser
    s.SkipBlanks();
    if (s.p >= s.end || *s.p != '{') return bad;
    ++s.p;
    s.SkipBlanks();
    const auto& fields = t.fields;
    const std::size_t count = fields.size();
    std::size_t hint = 0;
    bool first = true;
    std::vector<std::pair<const char*, const char*>> members;
    std::vector<uint32_t> brackets;
    if (!JsonBracketIndex::Build(data, size, brackets, MAX_PIECE_THREADS))
        return Eng::Fail("JSON: text too large");
    for (;;) {
        s.SkipBlanks();
        if (s.p >= s.end) return bad;
        if (*s.p == '}') {
            if (!first && s.p[-1] == ',') return bad;
            ++s.p;
            break;
        }
        if (!first) {
            if (*s.p != ',') return bad;
            ++s.p;
            s.SkipBlanks();
        }
        first = false;
        if (s.p >= s.end || *s.p != '"') return bad;
        const char* keyStart = s.p;
        if (!s.SkipString()) return bad;
        std::string_view key(keyStart + 1, static_cast<std::size_t>(s.p - keyStart - 2));
        dom::element keyElement;
        if (auto error =
                keyParser.parse(keyStart, static_cast<std::size_t>(s.p - keyStart), false).get(keyElement))
            return JsonFail(error);
        key = keyElement.get_string().value_unsafe();
        RootPart part;
        for (std::size_t n = 0; n < count; ++n) {
            std::size_t i = hint + n < count ? hint + n : hint + n - count;
            if (KeyEquals(key, fields[i].name)) {
                part.field = &fields[i];
                hint = i + 1 < count ? i + 1 : 0;
                break;
            }
        }
        s.SkipBlanks();
        if (s.p >= s.end || *s.p != ':') return bad;
        ++s.p;
        s.SkipBlanks();
        if (s.p >= s.end) return bad;
        if (part.field && *s.p == '[' && IsRecordList(part.field->type())) {
            part.list = true;
            ++s.p;
            // The bracketed members are found by the fast scan; what lies between them
            // (separators, members that are not records) is walked here.
            members.clear();
            const char* listEnd = nullptr;
            if (!JsonBracketIndex::Members(data, brackets, s.p, members, listEnd)) return bad;
            part.spans.reserve(members.size());
            std::size_t next = 0;
            s.SkipBlanks();
            if (s.p == listEnd && members.empty()) {
                ++s.p;
            } else {
                for (;;) {
                    s.SkipBlanks();
                    const char* from = s.p;
                    if (from >= s.end || *from == ']' || *from == ',') return bad;
                    if (*from == '{' || *from == '[') {
                        if (next >= members.size() || members[next].first != from) return bad;
                        s.p = members[next++].second;
                    } else if (!s.SkipValue()) {
                        return bad;
                    }
                    std::string_view span(from, static_cast<std::size_t>(s.p - from));
                    (*from == '{' ? part.spans : part.dropped).push_back(span);
                    s.SkipBlanks();
                    if (s.p >= s.end) return bad;
                    if (*s.p == ',') {
                        ++s.p;
                        continue;
                    }
                    if (s.p != listEnd || next != members.size()) return bad;
                    ++s.p;
                    break;
                }
            }
        } else {
            const char* from = s.p;
            if (*from == ',' || *from == '}' || !s.SkipValue() || s.p == from) return bad;
            part.spans.emplace_back(from, static_cast<std::size_t>(s.p - from));
        }
        parts.push_back(std::move(part));
    }
    s.SkipBlanks();
    if (s.p != s.end) return Eng::Fail("JSON: text after the root value");
    return {};
}

// One list of records to fill: its member spans and the list itself (already sized).
struct ListJob {
    const std::vector<std::string_view>* spans;  // the members' texts
    const TypeDesc* elem;                        // the list's element type
    const TypeDesc* list;                        // the list type
    void* obj;                                   // the list
};

// Parses every member of the lists into its slot. One team of threads takes batches of
// members from all the lists, each thread with one small parser reused for all its members.
Eng::Status ReadListsInParallel(const std::vector<ListJob>& jobs) {
    constexpr std::size_t BATCH = 16;  // members taken at a time: sizes vary a lot between lists
    std::vector<std::pair<uint32_t, std::size_t>> batches;  // (job, first member)
    for (uint32_t j = 0; j < jobs.size(); ++j)
        for (std::size_t from = 0; from < jobs[j].spans->size(); from += BATCH) batches.emplace_back(j, from);
    if (batches.empty()) return {};
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::string firstError;
    std::mutex errorLock;
    auto work = [&] {
        tInWorker = true;
        dom::parser parser;
        for (;;) {
            std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
            if (b >= batches.size() || failed.load(std::memory_order_relaxed)) break;
            const ListJob& job = jobs[batches[b].first];
            const auto& spans = *job.spans;
            std::size_t from = batches[b].second, to = std::min(spans.size(), from + BATCH);
            for (std::size_t i = from; i < to; ++i) {
                dom::element el;
                // The span lies inside the padded text, so the parser may read past its end.
                if (auto error = parser.parse(spans[i].data(), spans[i].size(), false).get(el)) {
                    std::lock_guard lock(errorLock);
                    if (!failed.exchange(true)) firstError = std::string("JSON: ") + error_message(error);
                    break;
                }
                ReadValue(el, *job.elem, job.list->slot(job.obj, i));
            }
        }
        tInWorker = false;
    };
    unsigned threads = PieceThreads();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, batches.size()));
    // Every thread takes batches until none is left; one that could not be started finds
    // none when the caller's thread comes to run it.
    RunPieces(threads, [&](unsigned) { work(); });
    if (failed) return Eng::Fail(firstError);
    return {};
}

Eng::Status ReadLargeRecord(const char* data, std::size_t size, std::string* release, const TypeDesc& t,
                            void* obj) {
    std::vector<RootPart> parts;
    if (auto st = SplitRoot(data, size, t, parts); !st) return st;
    dom::parser parser;
    auto check = [&](std::string_view span, dom::element& el) -> Eng::Status {
        if (auto error = parser.parse(span.data(), span.size(), false).get(el)) return JsonFail(error);
        return {};
    };
    // Lists are filled together at the end; a later value of the same key (a repeated key)
    // first lets the pending lists be filled, so the last value still wins.
    std::vector<ListJob> pending;
    auto flush = [&]() -> Eng::Status {
        auto st = ReadListsInParallel(pending);
        pending.clear();
        return st;
    };
    auto isPending = [&](const RootPart& part) {
        if (!part.field) return false;
        void* target = part.field->access(obj);
        for (const auto& job : pending)
            if (job.obj == target) return true;
        return false;
    };
    for (const auto& part : parts) {
        dom::element el;
        if (isPending(part))
            if (auto st = flush(); !st) return st;
        if (part.list) {
            for (auto span : part.dropped)
                if (auto st = check(span, el); !st) return st;
            const TypeDesc& listType = part.field->type();
            void* list = part.field->access(obj);
            listType.clear(list);
            listType.resize(list, part.spans.size());
            pending.push_back(ListJob{&part.spans, &listType.elem(), &listType, list});
        } else {
            if (auto st = check(part.spans.front(), el); !st) return st;
            if (part.field) ReadValue(el, part.field->type(), part.field->access(obj));
        }
    }
    if (auto st = flush(); !st) return st;
    std::vector<RootPart>().swap(parts);
    if (release) std::string().swap(*release);
    return {};
}

Eng::Status Read(const char* data, std::size_t size, bool copy, std::string* release, const TypeDesc& t,
                 void* obj) {
    if (size == 0) return Eng::Fail("JSON: empty text");
    // Only for a fresh object (ReadConsuming): a failure here may come after some fields
    // were read.
    if (size > SHARED_PARSER_LIMIT && !copy && release && t.kind == Kind::Record) {
        std::size_t start = 0;
        while (start < size &&
               (data[start] == ' ' || data[start] == '\t' || data[start] == '\n' || data[start] == '\r'))
            ++start;
        // Another root kind goes the whole-tree way, which words the error.
        if (start < size && data[start] == '{') return ReadLargeRecord(data, size, release, t, obj);
    }
    if (size > SHARED_PARSER_LIMIT) {
        dom::parser parser;
        // Sized once for this text, its big buffers on huge pages: a fresh parser otherwise
        // spends most of its time on first-touch page faults.
        if (parser.allocate(size) == SUCCESS) {
            MemoryAdvice::PreferHugePages(parser.doc.tape.get(), (size + 3) * sizeof(uint64_t));
            MemoryAdvice::PreferHugePages(parser.doc.string_buf.get(), 5 * size / 3);
            if (parser.implementation)
                MemoryAdvice::PreferHugePages(parser.implementation->structural_indexes.get(),
                                              size * sizeof(uint32_t));
        }
        return ReadRoot(parser, data, size, copy, release, t, obj);
    }
    thread_local dom::parser shared;
    return ReadRoot(shared, data, size, copy, release, t, obj);
}

void WriteString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default: {
                static const char* hex = "0123456789abcdef";
                char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(esc, 6);
            }
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

template <class N>
void WriteNumber(std::string& out, N v) {
    if constexpr (std::is_floating_point_v<N>) {
        if (!std::isfinite(v)) v = 0;  // JSON has no NaN or infinity
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void WriteValue(std::string& out, const TypeDesc& t, const void* obj, int depth) {
    switch (t.kind) {
        case Kind::Bool:
            out += *static_cast<const bool*>(obj) ? "true" : "false";
            return;
        case Kind::Int32:
            WriteNumber(out, *static_cast<const int32_t*>(obj));
            return;
        case Kind::Enum32: {
            int32_t v;
            std::memcpy(&v, obj, sizeof v);
            WriteNumber(out, v);
            return;
        }
        case Kind::Int64:
            WriteNumber(out, *static_cast<const int64_t*>(obj));
            return;
        case Kind::Float:
            WriteNumber(out, *static_cast<const float*>(obj));
            return;
        case Kind::Double:
            WriteNumber(out, *static_cast<const double*>(obj));
            return;
        case Kind::String:
            WriteString(out, *static_cast<const std::string*>(obj));
            return;
        case Kind::Record: {
            if (depth > MAX_WRITE_DEPTH) {
                out += "null";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& f : t.fields) {
                if (!first) out += ',';
                first = false;
                WriteString(out, f.name);
                out += ':';
                // access() is non-const only because reading shares it; nothing is changed here.
                WriteValue(out, f.type(), f.access(const_cast<void*>(obj)), depth + 1);
            }
            out += '}';
            return;
        }
        case Kind::Vector: {
            out += '[';
            const TypeDesc& e = t.elem();
            std::size_t n = t.size(obj);
            for (std::size_t i = 0; i < n; ++i) {
                if (i) out += ',';
                WriteValue(out, e, t.at(obj, i), depth + 1);
            }
            out += ']';
            return;
        }
        case Kind::SharedPtr:
        case Kind::Optional: {
            const void* inner = t.get(obj);
            if (!inner)
                out += "null";
            else
                WriteValue(out, t.elem(), inner, depth);
            return;
        }
    }
}

}  // namespace

Eng::Status RecordJson::ReadInto(std::string_view text, const Refl::TypeDesc& type, void* obj) {
    return Read(text.data(), text.size(), true, nullptr, type, obj);
}

Eng::Status RecordJson::ReadPadded(const char* data, std::size_t size, const Refl::TypeDesc& type,
                                   void* obj) {
    return Read(data, size, false, nullptr, type, obj);
}

Eng::Status RecordJson::ReadConsuming(std::string& buffer, const Refl::TypeDesc& type, void* obj) {
    const bool padded = buffer.capacity() >= buffer.size() + PADDING;
    return Read(buffer.data(), buffer.size(), !padded, &buffer, type, obj);
}

void RecordJson::Write(std::string& out, const Refl::TypeDesc& type, const void* obj) {
    WriteValue(out, type, obj, 0);
}

}  // namespace Qel
