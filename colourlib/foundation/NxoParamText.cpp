/*
 * Writes a parameter tree as text, and reads such text back into a tree, through sink and source
 * callbacks shared by files, memory blocks and handles. Writing recurses over the entries: TABs
 * for the depth, a name quoted when needed, " = ", then the value, with a group written as a brace
 * block. Text and handle output first measure with a counting sink, then allocate size + 1 bytes
 * and render with a bounded memory sink. Reading pulls single bytes through Reader, splits them
 * into tokens held in shared Token buffers, and rebuilds the entries in readEntries, recursing on
 * "{".
 */
#include "foundation/NxoParamText.h"

#include "foundation/NxoNumberText.h"
#include "foundation/NxoParamValues.h"
#include "foundation/NxoPath.h"
#include "foundation/NxoText.h"

#include <cstdint>
#include <cstring>

namespace {

// ---- Writing ----

// The text with a backslash before every '"' and '\\', in a new fixed block
// (nxoFreePtr) of 2 x length + 1 bytes; 21002 when there is none.
NxoErr nxoParamEscape(const char* text, char** escaped)
{
    // At most two bytes per character plus the NUL, for a text in which every character needs a
    // backslash.
    const std::size_t length = std::strlen(text);
    auto* out = static_cast<char*>(nxoAllocPtr(2 * length + 1));
    if (out == nullptr)
        return nxoErrNoMemory;
    char* at = out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\')
            *at++ = '\\';
        *at++ = *c;
    }
    *at = '\0';
    *escaped = out;
    return nxoNoErr;
}

struct Writer {
    NxoParamSink sink;
    void* userData;

    // A sink that reports success but accepts fewer bytes than offered gives nxoErrShortWrite.
    NxoErr put(const char* bytes, std::size_t count) const
    {
        if (count == 0)
            return nxoNoErr;
        std::size_t written = 0;
        if (const NxoErr err = sink(userData, count, &written, bytes))
            return err;
        return written == count ? nxoNoErr : nxoErrShortWrite;
    }
    NxoErr put(const char* text) const { return put(text, std::strlen(text)); }
    NxoErr tabs(int depth) const
    {
        for (int i = 0; i < depth; ++i) {
            if (const NxoErr err = put("\t", 1))
                return err;
        }
        return nxoNoErr;
    }
    // text between double quotes, a backslash before every '"' and '\\'.
    NxoErr quoted(const char* text) const
    {
        char* escaped = nullptr;
        NxoErr err = nxoParamEscape(text, &escaped);
        if (err == nxoNoErr)
            err = put("\"", 1);
        if (err == nxoNoErr)
            err = put(escaped);
        if (err == nxoNoErr)
            err = put("\"", 1);
        // Freed on every path; escaped is still null when escaping failed.
        nxoFreePtr(escaped);
        return err;
    }
};

// A name that would not read back as the same single name token.
bool nameNeedsQuotes(const char* name)
{
    // A lone "}" would close the group and a leading '#' would start a comment when read. Blanks,
    // quotes and backslashes would split or change the token.
    return name[0] == '\0' || name[0] == '#' || std::strcmp(name, "}") == 0
           || std::strpbrk(name, " \t\r\n\"\\") != nullptr;
}

NxoErr writeValue(const Writer& w, const NxoParamEntry& e, int depth);

// One entry at its group's depth: TABs, name, " = ", value, line end. A
// private value is not written.
NxoErr nxoParamWriteEntry(const Writer& w, const NxoParamEntry& e, int depth)
{
    // A private entry produces nothing, not even its line end.
    if (e.type == nxoParamPrivate)
        return nxoNoErr;
    NxoErr err = w.tabs(depth);
    if (err == nxoNoErr)
        err = nameNeedsQuotes(e.name) ? w.quoted(e.name) : w.put(e.name);
    if (err == nxoNoErr)
        err = w.put(" = ");
    if (err == nxoNoErr)
        err = writeValue(w, e, depth);
    // The line end follows the whole value, so a group's closing "}" also ends its line.
    return err == nxoNoErr ? w.put(nxoLineEnd()) : err;
}

NxoErr writeEntries(const Writer& w, const NxoParamTree* tree, int depth)
{
    // The same depth bound the reader enforces.
    if (depth > nxoParamMaxDepth)
        return nxoErrBadArgument;
    for (int i = 0; i < nxoParamTreeCount(tree); ++i) {
        if (const NxoErr err = nxoParamWriteEntry(w, tree->entries[i], depth))
            return err;
    }
    return nxoNoErr;
}

NxoErr writeValue(const Writer& w, const NxoParamEntry& e, int depth)
{
    switch (e.type) {
    case nxoParamString:
        return w.quoted(reinterpret_cast<const char*>(e.value));
    case nxoParamBool:
        return w.put(e.value != 0 ? "true" : "false");
    case nxoParamInt: {
        char digits[24];
        char* end = digits + sizeof digits;
        // The value is cast to int32 before conversion. 24 bytes exceed the 21 that
        // nxoSignedToDecimal needs.
        const char* text = nxoSignedToDecimal(static_cast<std::int32_t>(e.value), end);
        return w.put(text, static_cast<std::size_t>(end - text));
    }
    case nxoParamGroup: {
        // A group at depth 1 writes "{", a line end, its entries at depth 2, then one TAB and "}".
        NxoErr err = w.put("{");
        if (err == nxoNoErr)
            err = w.put(nxoLineEnd());
        if (err == nxoNoErr)
            err = writeEntries(w, reinterpret_cast<const NxoParamTree*>(e.value), depth + 1);
        if (err == nxoNoErr)
            err = w.tabs(depth);
        return err == nxoNoErr ? w.put("}") : err;
    }
    // An unknown entry type stops all writing with 20003.
    default:
        return nxoErrBadArgument;
    }
}

// Counts bytes without reading them, so measure can run the writer with no buffer.
NxoErr countingSink(void* userData, std::size_t byteCount, std::size_t* written, const void*)
{
    *static_cast<std::size_t*>(userData) += byteCount;
    *written = byteCount;
    return nxoNoErr;
}

struct MemoryTarget {
    char* at;
    std::size_t room;
};

NxoErr memorySink(void* userData, std::size_t byteCount, std::size_t* written, const void* bytes)
{
    auto* target = static_cast<MemoryTarget*>(userData);
    *written = 0;
    // The whole chunk is refused rather than written in part, so at never passes the end of the
    // block.
    if (byteCount > target->room)
        return nxoErrShortWrite;
    std::memcpy(target->at, bytes, byteCount);
    target->at += byteCount;
    target->room -= byteCount;
    *written = byteCount;
    return nxoNoErr;
}

NxoErr fileSink(void* userData, std::size_t byteCount, std::size_t* written, const void* bytes)
{
    return nxoFileWrite(static_cast<NxoFile>(userData), byteCount, written, bytes);
}

NxoErr measure(const NxoParamTree* tree, std::size_t* size)
{
    *size = 0;
    return nxoParamTreeWriteEntries(tree, countingSink, size);
}

// Writes the text of size bytes and a NUL into block (size + 1 bytes).
NxoErr render(const NxoParamTree* tree, char* block, std::size_t size)
{
    MemoryTarget target{block, size};
    // The NUL goes where writing stopped. memorySink never advances past the block's size bytes,
    // so even after a refused write the NUL lands within the size + 1 bytes.
    const NxoErr err = nxoParamTreeWriteEntries(tree, memorySink, &target);
    *target.at = '\0';
    return err;
}

// ---- Reading ----

// A token buffer that grows to twice its size + 100 bytes before it is full.
class Token {
public:
    Token() = default;
    ~Token() { nxoFreePtr(text_); }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    void clear()
    {
        length_ = 0;
        quoted_ = false;
        if (text_ != nullptr)
            text_[0] = '\0';
    }
    NxoErr add(char c)
    {
        // One byte is always kept spare for the NUL, and capacity grows 0, 100, 300, 700 and so
        // on. The guard keeps size_ * 2 + 100 from overflowing.
        if (length_ + 1 >= size_) {
            if (size_ > (SIZE_MAX - 100) / 2)
                return nxoErrTokenMemory;
            const std::size_t size = size_ * 2 + 100;
            auto* text = static_cast<char*>(nxoAllocPtr(size));
            if (text == nullptr)
                return nxoErrTokenMemory;
            if (length_ > 0)
                std::memcpy(text, text_, length_);
            nxoFreePtr(text_);
            text_ = text;
            size_ = size;
        }
        text_[length_++] = c;
        text_[length_] = '\0';
        return nxoNoErr;
    }
    const char* text() const { return text_ != nullptr ? text_ : ""; }
    bool is(const char* text) const { return std::strcmp(this->text(), text) == 0; }
    // Set for a token read between quotes, so readEntries treats a quoted "}" or "{" as plain
    // text.
    bool quoted_ = false;

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t length_ = 0;
};

// What reading a token found.
enum class Got {
    token,
    end,
    error
};

class Reader {
public:
    Reader(NxoParamSource source, void* userData)
        : source_(source)
        , userData_(userData)
    {
    }

    // One byte; false at the end of input, which stays ended.
    bool next(char* c)
    {
        if (ended_)
            return false;
        unsigned char byte = 0;
        std::size_t got = 0;
        const NxoErr err = source_(userData_, 1, &got, &byte);
        // A NUL byte ends the input, just as a read error or a short read does. A NUL-terminated
        // block therefore reads as its text only.
        if (err != nxoNoErr || got != 1 || byte == 0) {
            ended_ = true;
            return false;
        }
        *c = static_cast<char>(byte);
        return true;
    }
    bool ended() const { return ended_; }

    // The next token between the reader's bytes (the token rules at the top
    // of NxoParamText.h). lineValue: the value of a line-mode entry, the rest
    // of its line.
    friend Got nxoParamReadToken(Reader& reader, Token& token, bool lineValue)
    {
        token.clear();
        // error_ reflects only the current token, so Got::error carries the token buffer's
        // failure.
        reader.error_ = nxoNoErr;
        char c = 0;
        // Between tokens.
        for (;;) {
            if (!reader.next(&c))
                return Got::end;
            if (c == ' ' || c == '\t')
                continue;
            if (c == '\r' || c == '\n') {
                // In a line value, a line end before any character yields an empty token, so the
                // value is an empty string.
                if (lineValue)
                    return Got::token;
                continue;
            }
            // In a line value, quotes are ordinary characters.
            if (c == '"' && !lineValue)
                return reader.readQuoted(token);
            if (c == '#') {
                if (lineValue)
                    return reader.readOrdinary(token, true);
                // A comment runs to the line end; a comment that reaches the end of input ends the
                // search for a token.
                if (!reader.skipComment())
                    return Got::end;
                continue;
            }
            if (!reader.keep(token, c))
                return Got::error;
            return reader.readOrdinary(token, lineValue);
        }
    }

    NxoErr error() const { return error_; }

private:
    bool keep(Token& token, char c)
    {
        error_ = token.add(c);
        return error_ == nxoNoErr;
    }
    bool skipComment()
    {
        char c = 0;
        while (next(&c)) {
            if (c == '\r' || c == '\n')
                return true;
        }
        return false;
    }
    // An ordinary token that runs into the end of input is complete.
    Got readOrdinary(Token& token, bool lineValue)
    {
        char c = 0;
        while (next(&c)) {
            // The byte that ends a token is consumed. Line ends end a token in either mode; blanks
            // and TABs end it only outside line values.
            if (c == '\r' || c == '\n' || (!lineValue && (c == ' ' || c == '\t')))
                return Got::token;
            if (!keep(token, c))
                return Got::error;
        }
        return Got::token;
    }
    // A quoted token cut off by the end of input is not used.
    Got readQuoted(Token& token)
    {
        token.quoted_ = true;
        char c = 0;
        while (next(&c)) {
            if (c == '"')
                return Got::token;
            if (c == '\\' && !next(&c))
                return Got::end;
            if (!keep(token, c))
                return Got::error;
        }
        // readEntries treats Got::end as a normal end, so an entry cut off here is simply not
        // stored.
        return Got::end;
    }

    NxoParamSource source_;
    void* userData_;
    bool ended_ = false;
    NxoErr error_ = nxoNoErr;
};

// The three buffers are shared by every nesting level of readEntries, so they grow once and are
// reused for each entry.
struct Tokens {
    Reader reader;
    Token name;
    Token equals;
    Token value;
};

NxoErr storeScalar(NxoParamTree* tree, const Token& name, const Token& value, bool asText)
{
    const char* text = value.text();
    if (!asText) {
        // Outside line mode, an unquoted "true" or "false" in any letter case becomes a bool, and
        // text accepted by nxoParamParseInt becomes an int. Everything else is stored as a string,
        // and so is every quoted or line-mode value.
        if (nxoEqualNoCase(text, "true"))
            return nxoParamTreeSet(tree, name.text(), nxoParamBool, 1);
        if (nxoEqualNoCase(text, "false"))
            return nxoParamTreeSet(tree, name.text(), nxoParamBool, 0);
        std::int32_t number = 0;
        if (nxoParamParseInt(text, &number))
            return nxoParamTreeSet(tree, name.text(), nxoParamInt, number);
    }
    return nxoParamTreeSet(tree, name.text(), nxoParamString, reinterpret_cast<NxoParamValue>(text));
}

// Reads entries into tree until its closing "}" or the end of input.
NxoErr readEntries(Tokens& t, NxoParamTree* tree, int depth)
{
    // In line mode there is no "=" token, the value is the rest of its line, braces are not
    // recognised, and every value is stored as text.
    const bool lineMode = tree->lineMode != 0;
    for (;;) {
        Got got = nxoParamReadToken(t.reader, t.name, false);
        // Running out of input, between entries or part way through one, ends reading with
        // success. Only a token buffer failure is reported as an error.
        if (got != Got::token)
            return got == Got::end ? nxoNoErr : t.reader.error();
        // An unquoted "}" closes this group; at depth 0 it ends reading.
        if (!t.name.quoted_ && t.name.is("}"))
            return nxoNoErr;
        if (!lineMode) {
            got = nxoParamReadToken(t.reader, t.equals, false);
            if (got != Got::token)
                return got == Got::end ? nxoNoErr : t.reader.error();
            if (!t.equals.is("="))
                return nxoErrEqualsExpected;
        }
        got = nxoParamReadToken(t.reader, t.value, lineMode);
        if (got != Got::token)
            return got == Got::end ? nxoNoErr : t.reader.error();

        if (!lineMode && !t.value.quoted_ && t.value.is("{")) {
            // New groups are refused at depth nxoParamMaxDepth.
            if (depth >= nxoParamMaxDepth)
                return nxoErrBadArgument;
            // The group's entries are read into the tree that nxoParamTreeGroup returns for this
            // name, and any error inside stops the whole read.
            NxoParamTree* group = nxoParamTreeGroup(tree, t.name.text());
            if (group == nullptr)
                return nxoErrNoMemory;
            if (const NxoErr err = readEntries(t, group, depth + 1))
                return err;
            continue;
        }
        if (const NxoErr err = storeScalar(tree, t.name, t.value, lineMode || t.value.quoted_))
            return err;
    }
}

struct MemorySource {
    const unsigned char* at;
    std::size_t left;
};

NxoErr memorySource(void* userData, std::size_t byteCount, std::size_t* got, void* bytes)
{
    auto* source = static_cast<MemorySource*>(userData);
    // Past the end of the data it reports 0 bytes, which Reader takes as the end of input.
    const std::size_t n = byteCount < source->left ? byteCount : source->left;
    if (n > 0)
        std::memcpy(bytes, source->at, n);
    source->at += n;
    source->left -= n;
    *got = n;
    return nxoNoErr;
}

NxoErr fileSource(void* userData, std::size_t byteCount, std::size_t* got, void* bytes)
{
    return nxoFileRead(static_cast<NxoFile>(userData), byteCount, got, bytes);
}

} // namespace

NxoErr nxoParamTreeWriteEntries(const NxoParamTree* tree, NxoParamSink sink, void* userData)
{
    if (sink == nullptr)
        return nxoErrBadArgument;
    // Writing starts at depth 0, so top-level entries carry no TABs.
    return writeEntries(Writer{sink, userData}, tree, 0);
}

NxoErr nxoParamTreeWriteToFile(const NxoParamTree* tree, NxoFile file)
{
    if (file == nullptr)
        return nxoErrBadArgument;
    return nxoParamTreeWriteEntries(tree, fileSink, file);
}

NxoErr nxoParamTreeWriteFile(const NxoParamTree* tree, const char* path)
{
    NxoFile file = nullptr;
    if (const NxoErr err = nxoFileOpen(path, nxoModeWrite, &file))
        return err;
    const NxoErr err = nxoParamTreeWriteToFile(tree, file);
    // The file is closed even when writing failed, and the write error is still returned.
    nxoFileClose(file);
    return err;
}

NxoErr nxoParamTreeWriteText(const NxoParamTree* tree, char** block)
{
    if (block == nullptr)
        return nxoErrBadArgument;
    *block = nullptr;
    std::size_t size = 0;
    if (const NxoErr err = measure(tree, &size))
        return err;
    // One byte beyond the measured size holds the NUL that render appends.
    auto* text = static_cast<char*>(nxoAllocPtr(size + 1));
    if (text == nullptr)
        return nxoErrNoMemory;
    // The block is handed over even when rendering failed, and the caller frees it with
    // nxoFreePtr.
    const NxoErr err = render(tree, text, size);
    *block = text;
    return err;
}

NxoErr nxoParamTreeWriteHandle(const NxoParamTree* tree, NxoHandle* handle)
{
    if (handle == nullptr)
        return nxoErrBadArgument;
    *handle = nullptr;
    std::size_t size = 0;
    if (const NxoErr err = measure(tree, &size))
        return err;
    NxoHandle block = nxoAllocHandle(size + 1);
    if (block == nullptr)
        return nxoErrNoMemory;
    // The handle is locked only while rendering, and nxoUnlockHandle clears the lock again. As
    // with the text form, the handle is returned even after a render error.
    const NxoErr err = render(tree, static_cast<char*>(nxoLockHandle(block)), size);
    nxoUnlockHandle(block);
    *handle = block;
    return err;
}

NxoErr nxoParamReadEntries(NxoParamTree* tree, NxoParamSource source, void* userData)
{
    if (tree == nullptr || source == nullptr)
        return nxoErrBadArgument;
    // Each call starts a fresh Reader, so an ended state never carries over between reads.
    Tokens tokens{Reader(source, userData), {}, {}, {}};
    return readEntries(tokens, tree, 0);
}

NxoErr nxoParamTreeReadFromFile(NxoParamTree* tree, NxoFile file)
{
    if (file == nullptr)
        return nxoErrBadArgument;
    return nxoParamReadEntries(tree, fileSource, file);
}

NxoErr nxoParamTreeReadFile(NxoParamTree* tree, const char* path)
{
    NxoFile file = nullptr;
    if (const NxoErr err = nxoFileOpen(path, nxoModeRead, &file))
        return err;
    const NxoErr err = nxoParamTreeReadFromFile(tree, file);
    nxoFileClose(file);
    return err;
}

NxoErr nxoParamTreeReadText(NxoParamTree* tree, const void* bytes, std::size_t length)
{
    // A null bytes pointer with length 0 reads nothing and leaves tree unchanged.
    if (bytes == nullptr && length > 0)
        return nxoErrBadArgument;
    MemorySource source{static_cast<const unsigned char*>(bytes), length};
    return nxoParamReadEntries(tree, memorySource, &source);
}

NxoErr nxoParamTreeReadHandle(NxoParamTree* tree, NxoHandle handle)
{
    if (handle == nullptr)
        return nxoErrBadArgument;
    // The handle is locked so its address stays valid during the read. The whole handle size is
    // offered, and a NUL inside it, such as the one nxoParamTreeWriteHandle appends, ends the
    // text.
    const void* bytes = nxoLockHandle(handle);
    const NxoErr err = nxoParamTreeReadText(tree, bytes, nxoHandleSize(handle));
    nxoUnlockHandle(handle);
    return err;
}
