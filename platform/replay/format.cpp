/*
 * Turns a Recording into bytes and back: a fixed header, tagged sections each with its length, and
 * a CRC-32 over all before it. encode builds the sections in memory and joins them; decode checks
 * the outer frame first, then each section through a bounded Cursor, and last walks the unpacked
 * items with stream_is_sound. ItemWriter and ItemReader hold the same running state (last clock,
 * console clock, step and key), because items are stored as differences from earlier ones. A
 * change to how one of them updates that state must be made in the other, and items must be read
 * from the first onward.
 */
#include "platform/replay/format.h"

#include <cstring>

#include <zlib.h>

namespace plat::replay {

namespace {

constexpr uint8_t MAGIC[4] = {'Q', 'L', 'X', 'R'};
// 4 bytes of magic, 2 of version, 2 of flags and 4 of body length make the 12.
constexpr size_t HEADER_BYTES = 12; // magic, version, flags, body length
constexpr size_t TRAILER_BYTES = 4; // CRC-32
constexpr size_t MAX_NAME = 255;
constexpr size_t MAX_ARGS = 64;
// This limit serves the message of a display error as well as an argument.
constexpr size_t MAX_ARG = 4096;
// The calendar clock as the programs hold it, in 32-bit seconds: a
// recording's times stay within it, so that no difference of two of them
// overflows.
constexpr int64_t MAX_CLOCK_MS = (int64_t{1} << 31) * 1000;
// Far below the top of int64_t, so a console time still fits the signed value of an Item.
constexpr uint64_t MAX_CONSOLE_US = uint64_t{1} << 60;

// Item codes (HACKING.md, "Recordings").
constexpr uint8_t NEAR_PRESENT = 0x40; // 0x00..0x3F: a clock read 0..63 ms after the last
// Codes from 0x80 up are named one by one. 0x40..0x7F are a picture 0 to 63 steps after the last
// positioned item, and the reader tests both low ranges before its switch.
constexpr uint8_t CLOCK_FAR = 0x80;
constexpr uint8_t PRESENT_FAR = 0x81;
constexpr uint8_t KEY = 0x82;
constexpr uint8_t KEY_BYTE = 0x83;
constexpr uint8_t TERMINAL_KEY = 0x84;
constexpr uint8_t CONSOLE_CLOCK = 0x85;
constexpr uint8_t FACT = 0x86;
constexpr uint8_t DISPLAY_ERROR = 0x87;
constexpr uint8_t READ = 0x88;
constexpr uint8_t WRITE = 0x89;
constexpr uint8_t LOCK = 0x8A;
constexpr uint8_t KEY_AGAIN = 0x8B;

// KEY_ASCII and KEY_EXTENDED say that a byte of that kind follows the flags. The four bits
// together make 15, the most the reader accepts.
constexpr uint8_t KEY_DOWN = 1, KEY_REPEAT = 2, KEY_ASCII = 4, KEY_EXTENDED = 8;
constexpr uint8_t TEXT_IN_WINDOW = 1, TEXT_TERMINAL = 2, TEXT_COLOUR = 4;

// Sections of the body, in this order ('F' only once sealed).
constexpr uint8_t SEC_RUN = 'R', SEC_DATA = 'D', SEC_STREAM = 'S', SEC_END = 'E', SEC_SEAL = 'F';

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. Left as they are, negative values would take ten bytes each.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// Undoes zigzag: 3 gives 1 ^ -1, which is -2.
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Seven bits to a byte, the lowest first, with the top bit set on each byte but the last. 300 goes
// out as AC 02: its low seven bits are 2C, marked with 80, and 2 remains. Zero still takes one
// byte.
void put_varint(std::vector<uint8_t>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Lowest byte first, whatever the machine's own order: 0x1234 in two bytes is 34 12. Bits above
// the given width are dropped.
void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, const std::string& s)
{
    put_varint(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

// A bounded reader over bytes: every read checks what is left.
class Cursor {
public:
    // Borrows the bytes, which must outlive the cursor. A copy has its own position, so a function
    // handed a Cursor by value does not move its caller's.
    Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    size_t left() const { return n_ - pos_; }
    size_t pos() const { return pos_; }
    bool byte(uint8_t& b)
    {
        if (pos_ >= n_) return false;
        b = p_[pos_++];
        return true;
    }
    bool varint(uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!byte(b)) return false;
            // The tenth byte has room for bit 63 alone. Anything above 1 would overflow 64 bits or
            // ask for an eleventh byte.
            if (shift == 63 && b > 1) return false;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool svarint(int64_t& v)
    {
        uint64_t u;
        if (!varint(u)) return false;
        v = unzigzag(u);
        return true;
    }
    // Takes at most 8 bytes, and moves on only when all of them are there.
    bool le(uint64_t& v, int bytes)
    {
        if (left() < static_cast<size_t>(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p_[pos_ + i]) << (8 * i);
        pos_ += static_cast<size_t>(bytes);
        return true;
    }
    bool text(std::string& s, size_t max)
    {
        uint64_t len;
        // The length is held to both limits before anything is copied. On failure the cursor may
        // already be past the length, so the callers give up rather than try again from there.
        if (!varint(len) || len > max || len > left()) return false;
        s.assign(reinterpret_cast<const char*>(p_ + pos_), static_cast<size_t>(len));
        pos_ += static_cast<size_t>(len);
        return true;
    }
    bool bytes(std::vector<uint8_t>& out, size_t len)
    {
        if (len > left()) return false;
        out.assign(p_ + pos_, p_ + pos_ + len);
        pos_ += len;
        return true;
    }

private:
    const uint8_t* p_;
    size_t n_;
    // Never above n_, since each step forward is checked first; left() relies on this, as its
    // subtraction would otherwise wrap.
    size_t pos_ = 0;
};

// The length ahead of the payload lets decode cut each section out and give its reader those bytes
// and no more.
void section(std::vector<uint8_t>& body, uint8_t tag, const std::vector<uint8_t>& payload)
{
    body.push_back(tag);
    put_varint(body, payload.size());
    body.insert(body.end(), payload.begin(), payload.end());
}

// Like the other section readers, it must use its payload to the last byte, so a section with
// something extra at its end is refused. What it has filled in by the time it fails does not
// matter, because refuse clears the recording.
bool read_run(Cursor c, Recording& rec)
{
    uint64_t argc;
    if (!c.varint(argc) || argc > MAX_ARGS) return false;
    rec.args.resize(static_cast<size_t>(argc));
    for (std::string& a : rec.args)
        if (!c.text(a, MAX_ARG)) return false;
    uint8_t flags;
    uint64_t start;
    if (!c.byte(flags) || (flags & ~7u) != 0 || !c.le(start, 8)) return false;
    rec.text = {(flags & TEXT_IN_WINDOW) != 0, (flags & TEXT_TERMINAL) != 0, (flags & TEXT_COLOUR) != 0};
    rec.start_ms = static_cast<int64_t>(start);
    // The start is stored as eight raw bytes, so a set top bit comes back negative and is refused
    // here. ItemReader starts its clock from this value and counts on it being in range.
    return c.left() == 0 && rec.start_ms >= 0 && rec.start_ms < MAX_CLOCK_MS;
}

bool read_data(Cursor c, Recording& rec)
{
    uint64_t digest, files;
    if (!c.le(digest, 8) || !c.varint(files) || files > UINT32_MAX) return false;
    rec.data_digest = digest;
    rec.data_files = static_cast<uint32_t>(files);
    return c.left() == 0;
}

bool read_end(Cursor c, Recording& rec)
{
    RunEnd& e = rec.end;
    int64_t code, game_ms;
    uint8_t outside;
    uint64_t digest;
    // The code is held to 32 bits before it is narrowed to int, and the flag to 0 or 1, so no
    // other byte is quietly taken for true.
    if (!c.svarint(code) || code < INT32_MIN || code > INT32_MAX || !c.byte(outside) || outside > 1 ||
        !c.varint(e.steps) || !c.varint(e.frames) || !c.le(digest, 8) || !c.svarint(game_ms))
        return false;
    e.exit_code = static_cast<int>(code);
    e.from_outside = outside == 1;
    e.digest = digest;
    e.game_ms = game_ms;
    return c.left() == 0;
}

bool read_seal(Cursor c, Recording& rec)
{
    Seal& s = rec.seal;
    uint64_t score, words, level;
    uint8_t entered;
    if (!c.le(score, 4) || !c.le(words, 2) || !c.le(level, 2) || !c.byte(entered) || entered > 1 || !c.text(s.name, 10))
        return false;
    s.score = static_cast<uint32_t>(score);
    // Through uint16_t first, so that the sign comes back from the 16 bits: FFFF is -1, not 65535.
    s.words = static_cast<int16_t>(static_cast<uint16_t>(words));
    s.level = static_cast<int16_t>(static_cast<uint16_t>(level));
    s.entered = entered == 1;
    rec.sealed = true;
    return c.left() == 0;
}

// The items deflated: the length they have, then zlib's compressed form.
std::vector<uint8_t> packed_stream(const std::vector<uint8_t>& items)
{
    std::vector<uint8_t> out;
    put_varint(out, items.size());
    // compressBound gives the worst case, so the output cannot run out of room. compress2 then
    // sets len to what it really used, and the resize below cuts off the rest, keeping the length
    // written at the front.
    uLongf len = compressBound(static_cast<uLong>(items.size()));
    const size_t head = out.size();
    out.resize(head + len);
    if (compress2(out.data() + head, &len, items.data(), static_cast<uLong>(items.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(head + len);
    return out;
}

bool unpack_stream(const std::vector<uint8_t>& payload, std::vector<uint8_t>& items)
{
    Cursor c(payload.data(), payload.size());
    uint64_t len;
    // Checked before the buffer is allocated, so a few bytes of input cannot ask for more than
    // MAX_STREAM_BYTES of memory.
    if (!c.varint(len) || len > MAX_STREAM_BYTES) return false;
    items.assign(static_cast<size_t>(len), 0);
    uLongf got = static_cast<uLongf>(len);
    uLong in = static_cast<uLong>(c.left());
    const int r = uncompress2(items.data(), &got, payload.data() + c.pos(), &in);
    // Z_OK alone is not enough: the items must have exactly the length announced, and the
    // compressed form must end where the section does. uncompress2 leaves in `in` the number of
    // bytes it consumed, so bytes left behind it show here.
    return r == Z_OK && got == len && in == c.left();
}

// Takes the result by value and empties its recording, so a caller never sees one half read; the
// version already found is kept.
Decoded refuse(Decoded d, Refusal r, std::string why)
{
    d.refusal = r;
    d.why = std::move(why);
    d.rec = Recording{};
    return d;
}

} // namespace

// Inside this namespace the plain name means this function, hence the :: on zlib's. The _z form
// takes a size_t length.
uint32_t crc32(const uint8_t* data, size_t size)
{
    // zlib's, which deflates the items too.
    return static_cast<uint32_t>(::crc32_z(::crc32_z(0L, Z_NULL, 0), data, size));
}

std::vector<uint8_t> encode(const Recording& rec)
{
    std::vector<uint8_t> run;
    put_varint(run, rec.args.size());
    for (const std::string& a : rec.args) put_text(run, a);
    run.push_back(static_cast<uint8_t>((rec.text.in_window ? TEXT_IN_WINDOW : 0) |
                                       (rec.text.terminal ? TEXT_TERMINAL : 0) | (rec.text.colour ? TEXT_COLOUR : 0)));
    put_le(run, static_cast<uint64_t>(rec.start_ms), 8);

    std::vector<uint8_t> data;
    put_le(data, rec.data_digest, 8);
    put_varint(data, rec.data_files);

    std::vector<uint8_t> end;
    put_varint(end, zigzag(rec.end.exit_code));
    end.push_back(rec.end.from_outside ? 1 : 0);
    put_varint(end, rec.end.steps);
    put_varint(end, rec.end.frames);
    put_le(end, rec.end.digest, 8);
    put_varint(end, zigzag(rec.end.game_ms));

    std::vector<uint8_t> body;
    section(body, SEC_RUN, run);
    section(body, SEC_DATA, data);
    section(body, SEC_STREAM, packed_stream(rec.stream));
    section(body, SEC_END, end);
    if (rec.sealed) {
        std::vector<uint8_t> seal;
        put_le(seal, rec.seal.score, 4);
        put_le(seal, static_cast<uint16_t>(rec.seal.words), 2);
        put_le(seal, static_cast<uint16_t>(rec.seal.level), 2);
        seal.push_back(rec.seal.entered ? 1 : 0);
        // Cut to the 10 bytes read_seal accepts; a longer name would make the whole file
        // unreadable.
        put_text(seal, rec.seal.name.substr(0, 10));
        section(body, SEC_SEAL, seal);
    }

    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    put_le(out, FORMAT_VERSION, 2);
    put_le(out, rec.sealed ? 1 : 0, 2);
    put_le(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    // The sum is worked out over header and body before its own four bytes are appended, which is
    // the range decode sums again.
    put_le(out, crc32(out.data(), out.size()), 4);
    return out;
}

Decoded decode(const uint8_t* data, size_t size)
{
    Decoded d;
    // Six bytes are enough for the magic and the version. The version is judged before the size,
    // length and checksum, so a file in another layout is reported as such and not as damaged.
    if (data == nullptr || size < 6 || std::memcmp(data, MAGIC, 4) != 0)
        return refuse(d, Refusal::not_a_recording, "it is not a Quillax recording");
    d.version = static_cast<uint16_t>(data[4] | data[5] << 8);
    if (d.version != FORMAT_VERSION)
        return refuse(d, Refusal::other_version,
                      "it was made in version " + std::to_string(d.version) +
                          " of the recording format; this game plays version " + std::to_string(FORMAT_VERSION));
    if (size > MAX_RECORDING_BYTES) return refuse(d, Refusal::damaged, "it is damaged (far too large)");
    if (size < HEADER_BYTES + TRAILER_BYTES) return refuse(d, Refusal::damaged, "it is damaged (cut short)");
    Cursor head(data + 6, HEADER_BYTES - 6);
    uint64_t flags, body_len;
    head.le(flags, 2);
    head.le(body_len, 4);
    // The subtraction cannot wrap, as the size was just found to be at least 16. An exact match
    // means the checksum lies right behind the body.
    if (body_len != size - HEADER_BYTES - TRAILER_BYTES)
        return refuse(d, Refusal::damaged,
                      body_len > size ? "it is damaged (cut short)" : "it is damaged (wrong length)");
    const size_t crc_at = size - TRAILER_BYTES;
    // A byte is widened to int before a shift; the cast on the highest one keeps a value of 80 or
    // more from reaching the sign bit.
    const uint32_t stored = static_cast<uint32_t>(data[crc_at] | data[crc_at + 1] << 8 | data[crc_at + 2] << 16 |
                                                  static_cast<uint32_t>(data[crc_at + 3]) << 24);
    if (crc32(data, crc_at) != stored) return refuse(d, Refusal::damaged, "it is damaged (its checksum is wrong)");
    if (flags > 1) return refuse(d, Refusal::damaged, "it is damaged (unknown flags)");

    Cursor body(data + HEADER_BYTES, static_cast<size_t>(body_len));
    static constexpr uint8_t order[] = {SEC_RUN, SEC_DATA, SEC_STREAM, SEC_END, SEC_SEAL};
    Recording& rec = d.rec;
    for (uint8_t want : order) {
        // The flag and the section must agree. With the flag unset a seal that is present anyway
        // is left over and refused after the loop; with it set a missing one fails the tag test.
        if (want == SEC_SEAL && flags == 0) break;
        uint8_t tag;
        uint64_t len;
        if (!body.byte(tag) || tag != want || !body.varint(len) || len > body.left())
            return refuse(d, Refusal::damaged, "it is damaged (a part is missing or out of place)");
        std::vector<uint8_t> payload;
        // Cannot fail, since len was compared with what is left just above.
        body.bytes(payload, static_cast<size_t>(len));
        Cursor c(payload.data(), payload.size());
        bool ok = true;
        switch (want) {
        case SEC_RUN: ok = read_run(c, rec); break;
        case SEC_DATA: ok = read_data(c, rec); break;
        case SEC_STREAM: ok = unpack_stream(payload, rec.stream); break;
        case SEC_END: ok = read_end(c, rec); break;
        case SEC_SEAL: ok = read_seal(c, rec); break;
        default: break;
        }
        if (!ok) return refuse(d, Refusal::damaged, "it is damaged (a part does not read)");
    }
    if (body.left() != 0) return refuse(d, Refusal::damaged, "it is damaged (bytes after its end)");
    size_t bad = 0;
    // Has to come after all sections are read: the walk starts from start_ms in the run section
    // and checks steps against the end section.
    if (!stream_is_sound(rec, &bad))
        return refuse(d, Refusal::damaged,
                      "it is damaged (its input does not read at byte " + std::to_string(bad) + ")");
    return d;
}

// ---- Items ------------------------------------------------------------------

void ItemWriter::varint(uint64_t v) { put_varint(out_, v); }
void ItemWriter::svarint(int64_t v) { put_varint(out_, zigzag(v)); }
// Cut to the length ItemReader accepts for a name.
void ItemWriter::text(const std::string& s) { put_text(out_, s.substr(0, MAX_NAME)); }

// Stores the distance from the last positioned item, of whatever kind. Steps must not go back: 5
// after 10 would wrap to a huge distance, which the reader refuses as an overflow.
void ItemWriter::positioned(uint64_t step)
{
    varint(step - step_);
    step_ = step;
}

// A read 16 ms after the last is the single byte 10. One that is 1 ms earlier, after the clock was
// set back, is 80 01. The new time becomes the base for the next read in both cases.
void ItemWriter::clock(int64_t ms)
{
    const int64_t d = ms - clock_;
    clock_ = ms;
    if (d >= 0 && d < NEAR_PRESENT) {
        out_.push_back(static_cast<uint8_t>(d));
        return;
    }
    out_.push_back(CLOCK_FAR);
    svarint(d);
}

void ItemWriter::present(uint64_t step, uint8_t check)
{
    const uint64_t d = step - step_;
    // Step 105 after step 100 becomes 45 and the check byte, two bytes in all.
    if (d < 0x40) {
        out_.push_back(static_cast<uint8_t>(NEAR_PRESENT + d));
        step_ = step;
    } else {
        out_.push_back(PRESENT_FAR);
        positioned(step);
    }
    out_.push_back(check);
}

void ItemWriter::key(uint64_t step, const KeyEvent& ev)
{
    // An auto-repeat, most of what a held key sends, is the key before it again.
    const bool again = have_key_ && ev.down && ev.repeat && last_key_.down && ev.pckey == last_key_.pckey &&
                       ev.ascii == last_key_.ascii && ev.extended == last_key_.extended;
    // Kept for releases too, so that a repeat is only shortened when the key event directly before
    // it was the same key held down. The reader remembers the same event.
    last_key_ = ev;
    have_key_ = true;
    out_.push_back(again ? KEY_AGAIN : KEY);
    positioned(step);
    if (again) return;
    varint(static_cast<uint32_t>(ev.pckey) & 0xFFFF);
    const uint8_t ascii = static_cast<uint8_t>(ev.ascii), ext = static_cast<uint8_t>(ev.extended);
    out_.push_back(static_cast<uint8_t>((ev.down ? KEY_DOWN : 0) | (ev.repeat ? KEY_REPEAT : 0) |
                                        (ascii ? KEY_ASCII : 0) | (ext ? KEY_EXTENDED : 0)));
    // A zero is left out and its flag stays clear; the reader in turn refuses a flagged byte that
    // is zero.
    if (ascii) out_.push_back(ascii);
    if (ext) out_.push_back(ext);
}

void ItemWriter::key_byte(uint64_t step, uint8_t byte)
{
    out_.push_back(KEY_BYTE);
    positioned(step);
    out_.push_back(byte);
}

void ItemWriter::terminal_key(int result)
{
    out_.push_back(TERMINAL_KEY);
    svarint(result);
}

void ItemWriter::console_clock(uint64_t us)
{
    out_.push_back(CONSOLE_CLOCK);
    // The console clock must not run backwards, because the reader refuses a negative difference.
    svarint(static_cast<int64_t>(us - console_us_));
    console_us_ = us;
}

void ItemWriter::fact(uint8_t which, bool result)
{
    out_.push_back(FACT);
    out_.push_back(which);
    out_.push_back(result ? 1 : 0);
}

void ItemWriter::display_error(const std::string& message)
{
    out_.push_back(DISPLAY_ERROR);
    // Goes round text(), which would cut the message at MAX_NAME.
    put_text(out_, message.substr(0, MAX_ARG));
}

void ItemWriter::read(const std::string& name, uint8_t status, int err, const uint8_t* content, size_t len)
{
    out_.push_back(READ);
    text(name);
    out_.push_back(status);
    if (status == READ_FAILED) svarint(err);
    // Only READ_CONTENT carries bytes, and only READ_FAILED an error number; READ_AS_WRITTEN ends
    // with its status.
    if (status == READ_CONTENT) {
        len = std::min(len, MAX_KEPT_FILE_BYTES);
        varint(len);
        out_.insert(out_.end(), content, content + len);
    }
}

void ItemWriter::write(const std::string& name, bool ok, int err)
{
    out_.push_back(WRITE);
    text(name);
    out_.push_back(ok ? 1 : 0);
    // The number is written on success too, as 0, so the item has one shape for the reader. The
    // reader takes 0 to 4095.
    svarint(ok ? 0 : err);
}

void ItemWriter::lock(const std::string& name, bool ok, int err)
{
    out_.push_back(LOCK);
    text(name);
    out_.push_back(ok ? 1 : 0);
    svarint(ok ? 0 : err);
}

// Final: once broken_ is set, next() gives no more items.
bool ItemReader::fail()
{
    broken_ = true;
    return false;
}

bool ItemReader::byte(uint8_t& b)
{
    if (pos_ >= in_.size()) return false;
    b = in_[pos_++];
    return true;
}

bool ItemReader::varint(uint64_t& v)
{
    // A fresh cursor over the rest of the stream; pos_ moves only when the whole number was read.
    Cursor c(in_.data() + pos_, in_.size() - pos_);
    if (!c.varint(v)) return false;
    pos_ += c.pos();
    return true;
}

bool ItemReader::svarint(int64_t& v)
{
    uint64_t u;
    if (!varint(u)) return false;
    v = unzigzag(u);
    return true;
}

bool ItemReader::text(std::string& s, size_t max)
{
    Cursor c(in_.data() + pos_, in_.size() - pos_);
    if (!c.text(s, max)) return false;
    pos_ += c.pos();
    return true;
}

bool ItemReader::positioned(Item& item, uint64_t delta)
{
    // Compared this way round because the sum itself could wrap and pass for an early step.
    if (delta > UINT64_MAX - step_) return false;
    step_ += delta;
    item.step = step_;
    return true;
}

// Gives one item per call, starting from a blank one so that no field of the previous item
// lingers. A failure inside an item puts pos_ back to its first byte, so offset() then points at
// the item and not into it.
bool ItemReader::next(Item& item)
{
    if (broken_) return false;
    const size_t start = pos_;
    item = Item{};
    uint8_t code;
    if (!byte(code)) return fail();
    uint64_t u = 0;
    int64_t s = 0;
    auto err = [&] {
        pos_ = start;
        return fail();
    };
    if (code < NEAR_PRESENT) {
        item.kind = ItemKind::clock;
        if (clock_ + code >= MAX_CLOCK_MS) return err();
        clock_ += code;
        item.value = clock_;
        return true;
    }
    if (code < CLOCK_FAR) {
        item.kind = ItemKind::present;
        if (!positioned(item, code - NEAR_PRESENT) || !byte(item.check)) return err();
        return true;
    }
    switch (code) {
    // The difference is bounded before it is added, so clock_ + s cannot overflow.
    case CLOCK_FAR:
        // The calendar clock may be set back, never out of the programs' range.
        if (!svarint(s) || s <= -MAX_CLOCK_MS || s >= MAX_CLOCK_MS || clock_ + s < 0 || clock_ + s >= MAX_CLOCK_MS)
            return err();
        clock_ += s;
        item.kind = ItemKind::clock;
        item.value = clock_;
        return true;
    case PRESENT_FAR:
        item.kind = ItemKind::present;
        if (!varint(u) || !positioned(item, u) || !byte(item.check)) return err();
        return true;
    case KEY: {
        item.kind = ItemKind::key;
        uint8_t flags, ascii = 0, ext = 0;
        uint64_t pckey;
        if (!varint(u) || !positioned(item, u) || !varint(pckey) || pckey > 0xFFFF || !byte(flags) || flags > 15 ||
            ((flags & KEY_ASCII) && (!byte(ascii) || ascii == 0)) ||
            ((flags & KEY_EXTENDED) && (!byte(ext) || ext == 0)))
            return err();
        item.key = {static_cast<int>(pckey), (flags & KEY_DOWN) != 0, (flags & KEY_REPEAT) != 0, ascii, ext};
        last_key_ = item.key;
        have_key_ = true;
        return true;
    }
    case KEY_AGAIN:
        item.kind = ItemKind::key;
        // Needs an earlier KEY item that was a press. The event is copied with repeat set, since
        // the first press of a held key was stored without it.
        if (!have_key_ || !last_key_.down || !varint(u) || !positioned(item, u)) return err();
        item.key = last_key_;
        item.key.repeat = true;
        return true;
    case KEY_BYTE: {
        item.kind = ItemKind::key_byte;
        uint8_t b;
        if (!varint(u) || !positioned(item, u) || !byte(b)) return err();
        item.value = b;
        return true;
    }
    case TERMINAL_KEY:
        item.kind = ItemKind::terminal_key;
        if (!svarint(s) || s < -2 || s > 255) return err();
        item.value = s;
        return true;
    case CONSOLE_CLOCK:
        item.kind = ItemKind::console_clock;
        // console_us_ never exceeds MAX_CONSOLE_US, so the subtraction cannot wrap, and testing
        // the sign first makes the cast sound.
        if (!svarint(s) || s < 0 || static_cast<uint64_t>(s) > MAX_CONSOLE_US - console_us_) return err();
        console_us_ += static_cast<uint64_t>(s);
        item.value = static_cast<int64_t>(console_us_);
        return true;
    case FACT: {
        item.kind = ItemKind::fact;
        uint8_t v;
        if (!byte(item.fact) || item.fact < FACT_DISPLAY || item.fact > FACT_SOUND_CARD || !byte(v) || v > 1)
            return err();
        item.value = v;
        return true;
    }
    case DISPLAY_ERROR:
        item.kind = ItemKind::display_error;
        if (!text(item.text, MAX_ARG)) return err();
        return true;
    case READ:
        item.kind = ItemKind::read;
        if (!text(item.name, MAX_NAME) || item.name.empty() || !byte(item.status) || item.status > READ_AS_WRITTEN)
            return err();
        if (item.status == READ_FAILED) {
            if (!svarint(s) || s < 0 || s > 4095) return err();
            item.err = static_cast<int>(s);
        }
        if (item.status == READ_CONTENT) {
            if (!varint(u) || u > MAX_KEPT_FILE_BYTES || u > in_.size() - pos_) return err();
            // The content is not copied; the item only says where it lies, so it is of use only
            // together with the stream being read.
            item.content_at = pos_;
            item.content_len = static_cast<size_t>(u);
            pos_ += item.content_len;
        }
        return true;
    case WRITE:
    case LOCK:
        item.kind = code == WRITE ? ItemKind::write : ItemKind::lock;
        if (!text(item.name, MAX_NAME) || item.name.empty() || !byte(item.status) || item.status > 1 || !svarint(s) ||
            s < 0 || s > 4095)
            return err();
        item.err = static_cast<int>(s);
        return true;
    default: return err();
    }
}

// Reads the stream to its end just as a playback would, and keeps none of the items. Each good
// item uses at least one byte, so the loop ends, and an empty stream is sound. The offset is taken
// before each read, so bad_at names the start of the faulty item.
bool stream_is_sound(const Recording& rec, size_t* bad_at)
{
    ItemReader r(rec.stream, rec.start_ms);
    Item item;
    while (!r.at_end()) {
        const size_t at = r.offset();
        const bool positioned = r.next(item) && (item.kind == ItemKind::present || item.kind == ItemKind::key ||
                                                 item.kind == ItemKind::key_byte);
        // A picture or key may fall on the last step itself, but not after it: with 100 steps,
        // step 100 passes and 101 does not.
        if (r.broken() || (positioned && item.step > rec.end.steps)) {
            if (bad_at) *bad_at = at;
            return false;
        }
    }
    return true;
}

} // namespace plat::replay
