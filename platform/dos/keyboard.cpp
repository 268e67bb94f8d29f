// PC keyboard hardware: interrupt vectors, the keyboard controller's ports,
// and the BIOS keyboard service with its type-ahead buffer.
#include "platform/dos/keyboard.h"

#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/pckeys.h"
#include "platform/replay/tap.h"
#include "platform/timing.h"

namespace dos {

namespace {

constexpr int KEYBOARD_VECTOR = 9;
constexpr int TYPEAHEAD_SLOTS = 16; // 15 keys, as in the BIOS data area
constexpr int KEY_SLOTS = 0x200;    // set-1 codes, and EXT | code for E0h keys

struct BiosKey {
    uint8_t ascii;
    uint8_t scan;
};

struct Hardware {
    InterruptHandler vectors[256] = {};
    uint8_t port60 = 0;
    uint8_t port61 = 0;
    BiosKey typeahead[TYPEAHEAD_SLOTS] = {};
    int head = 0; // next key to read
    int tail = 0; // next free slot
    // BIOS decoding state.
    int prefix_bytes = 0; // bytes still to skip after E1h
    bool e0 = false;
    bool lshift = false, rshift = false, lctrl = false, rctrl = false, lalt = false, ralt = false;
    const plat::KeyEvent* event = nullptr; // the key event being delivered
    // Which keys are down, as the bytes sent so far tell, and which of them
    // were already down when the console last found no key waiting.
    bool down[KEY_SLOTS] = {};
    bool held_over[KEY_SLOTS] = {};
    int sent_skip = 0;       // bytes of the Pause sequence still to come
    bool sent_e0 = false;    // the last byte sent was E0h
    bool stale_make = false; // the byte at port 60h repeats a held-over key
};

Hardware& hw_state()
{
    static Hardware h = [] {
        Hardware fresh;
        fresh.vectors[KEYBOARD_VECTOR] = &hw::bios_keyboard_service;
        return fresh;
    }();
    return h;
}

void set_modifier(Hardware& h, int key, bool down)
{
    switch (key) {
    case plat::pc::LSHIFT: h.lshift = down; break;
    case plat::pc::RSHIFT: h.rshift = down; break;
    case plat::pc::LCTRL: h.lctrl = down; break;
    case plat::pc::RCTRL: h.rctrl = down; break;
    case plat::pc::LALT: h.lalt = down; break;
    case plat::pc::RALT: h.ralt = down; break;
    default: break;
    }
}

// The keyboard's own view of a byte it sends: which key goes down or up.
// Sets stale_make when the byte is an auto-repeat of a held-over key.
void track_sent_byte(Hardware& h, uint8_t byte)
{
    h.stale_make = false;
    if (h.sent_skip > 0) {
        --h.sent_skip;
        return;
    }
    if (byte == 0xE1) {
        h.sent_skip = 2;
        return;
    }
    if (byte == 0xE0) {
        h.sent_e0 = true;
        return;
    }
    const int key = (h.sent_e0 ? plat::pc::EXT : 0) | (byte & 0x7F);
    h.sent_e0 = false;
    if (byte & 0x80) {
        h.down[key] = false;
        h.held_over[key] = false;
        return;
    }
    h.stale_make = h.down[key] && h.held_over[key];
    h.down[key] = true;
}

// One byte from the keyboard controller: at port 60h, then interrupt 9.
void send_byte(Hardware& h, uint8_t byte)
{
    track_sent_byte(h, byte);
    h.port60 = byte;
    if (InterruptHandler handler = h.vectors[KEYBOARD_VECTOR]) handler();
    h.stale_make = false;
}

} // namespace

namespace hw {

void bios_keyboard_service()
{
    Hardware& h = hw_state();
    const uint8_t byte = inportb(0x60);
    if (h.prefix_bytes > 0) { // the rest of the Pause sequence
        --h.prefix_bytes;
        outportb(0x20, 0x20);
        return;
    }
    if (byte == 0xE1) {
        h.prefix_bytes = 2;
        outportb(0x20, 0x20);
        return;
    }
    if (byte == 0xE0) {
        h.e0 = true;
        outportb(0x20, 0x20);
        return;
    }
    const int key = (h.e0 ? plat::pc::EXT : 0) | (byte & 0x7F);
    const bool make = (byte & 0x80) == 0;
    h.e0 = false;
    outportb(0x20, 0x20);
    if (key == (plat::pc::EXT | plat::pc::LSHIFT) || key == (plat::pc::EXT | plat::pc::RSHIFT))
        return; // the keyboard's fake shifts around extended keys
    set_modifier(h, key, make);
    if (!make || h.stale_make) return;

    plat::ConsoleKey ck{0, 0};
    if (h.event && h.event->pckey == key && (h.event->ascii || h.event->extended))
        ck = {h.event->ascii, h.event->extended};
    else
        ck = plat::console_key_us(key, h.lshift || h.rshift, h.lctrl || h.rctrl);
    if ((h.lalt || h.ralt) && ck.ascii != 0 && !(key & plat::pc::EXT))
        ck = {0, key & 0x7F}; // Alt with a character key: 0 and the scan code
    if (ck.ascii == 0 && ck.extended == 0) return;
    typeahead_push(static_cast<uint8_t>(ck.ascii), static_cast<uint8_t>(ck.ascii ? (key & 0x7F) : ck.extended));
}

void key_byte(uint8_t byte)
{
    if (plat::replay::takes_key_byte(byte)) return;
    send_byte(hw_state(), byte);
}

void key_event(const plat::KeyEvent& ev)
{
    if (plat::replay::takes_key(ev)) return;
    Hardware& h = hw_state();
    // An auto-repeat of a key whose press came before this program was
    // listening (held across a program switch): down since before any wait.
    if (ev.down && ev.repeat && ev.pckey >= 0 && ev.pckey < KEY_SLOTS && !h.down[ev.pckey]) {
        h.down[ev.pckey] = true;
        h.held_over[ev.pckey] = true;
    }
    uint8_t bytes[6];
    const size_t n = plat::set1_bytes(ev.pckey, ev.down, bytes);
    h.event = &ev;
    for (size_t i = 0; i < n; ++i) send_byte(h, bytes[i]);
    h.event = nullptr;
}

bool typeahead_push(uint8_t ascii, uint8_t scan)
{
    Hardware& h = hw_state();
    const int next = (h.tail + 1) % TYPEAHEAD_SLOTS;
    if (next == h.head) return false;
    h.typeahead[h.tail] = {ascii, scan};
    h.tail = next;
    return true;
}

bool typeahead_pop(uint8_t* ascii, uint8_t* scan)
{
    Hardware& h = hw_state();
    if (h.head == h.tail) return false;
    *ascii = h.typeahead[h.head].ascii;
    *scan = h.typeahead[h.head].scan;
    h.head = (h.head + 1) % TYPEAHEAD_SLOTS;
    return true;
}

void hold_over_keys()
{
    Hardware& h = hw_state();
    for (int k = 0; k < KEY_SLOTS; ++k) h.held_over[k] = h.down[k];
}

bool typeahead_empty()
{
    const Hardware& h = hw_state();
    return h.head == h.tail;
}

void reset()
{
    Hardware& h = hw_state();
    h = Hardware{};
    h.vectors[KEYBOARD_VECTOR] = &bios_keyboard_service;
}

} // namespace hw

InterruptHandler getvect(int vector)
{
    if (vector < 0 || vector > 255) return nullptr;
    return hw_state().vectors[vector];
}

void setvect(int vector, InterruptHandler handler)
{
    if (vector < 0 || vector > 255) return;
    hw_state().vectors[vector] = handler;
}

uint8_t inportb(int port)
{
    const Hardware& h = hw_state();
    switch (port) {
    case 0x60: return h.port60;
    case 0x61: return h.port61;
    default: return 0xFF;
    }
}

void outportb(int port, uint8_t value)
{
    // 61h keeps what is written (bit 7 acknowledges a byte to the keyboard);
    // 20h (end of interrupt) and every other port accept and ignore it.
    if (port == 0x61) hw_state().port61 = value;
}

void flush_typeahead()
{
    Hardware& h = hw_state();
    h.head = h.tail;
}

void service_interrupts() { plat::poll(plat::Poll::keys); }

} // namespace dos
