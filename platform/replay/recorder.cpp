// Recording a run: every answer the program is handed, written down as it
// goes (format.h), and the file written when the run has ended.
#include <cerrno>

#include "platform/backend.h"
#include "platform/gfx/gfx.h"
#include "platform/replay/session.h"

namespace plat::replay {

Recorder& recorder()
{
    static Recorder r;
    return r;
}

bool Recorder::start(const std::string& path, int argc, char** argv)
{
    *this = Recorder{};
    data_ = read_game_data(".");
    if (!data_.found) return false;
    path_ = path;
    rec_.data_digest = data_.digest;
    rec_.data_files = data_.files;
    for (int i = 1; argv && i < argc; ++i) rec_.args.emplace_back(argv[i] ? argv[i] : "");
    rec_.text = backend().text_output();
    rec_.start_ms = backend().calendar_us() / 1000;
    last_clock_ = rec_.start_ms;
    items_ = std::make_unique<ItemWriter>(rec_.start_ms);
    return true;
}

void Recorder::frame()
{
    digest_ = fold_frame(digest_, hasher_.hash(gfx::shown_screen()));
    ++frames_;
    items_->present(steps_, static_cast<uint8_t>(digest_));
}

void Recorder::clock(int64_t ms)
{
    last_clock_ = ms;
    items_->clock(ms);
}

void Recorder::seen_read(const std::string& name, bool ok, int err, const uint8_t* content, size_t len)
{
    if (!ok) {
        items_->read(name, READ_FAILED, err, nullptr, 0);
        return;
    }
    const auto w = written_.find(name);
    if (w != written_.end() && w->second.size == len && w->second.hash == hash_bytes(0, content, len)) {
        items_->read(name, READ_AS_WRITTEN, 0, nullptr, 0);
        return;
    }
    items_->read(name, READ_CONTENT, 0, content, len);
}

void Recorder::seen_replace(const std::string& name, const void* data, size_t size, bool ok, int err)
{
    items_->write(name, ok, err);
    if (ok)
        written_[name] = {hash_bytes(0, data, size), size};
    else
        written_.erase(name); // the file holds what it held: a read of it is kept whole
}

void Recorder::ended(int code)
{
    RunEnd& e = rec_.end;
    e.exit_code = code;
    e.from_outside = unwound_at_ != UINT64_MAX;
    e.steps = e.from_outside ? unwound_at_ : steps_;
    e.frames = frames_;
    e.digest = digest_;
    e.game_ms = last_clock_ - rec_.start_ms;
    rec_.stream = std::move(items_->bytes());
}

void Recorder::finish()
{
    // A recording that cannot be written costs the game nothing: the run
    // went as it went.
    const int saved = errno;
    save(path_, rec_);
    errno = saved;
    *this = Recorder{};
}

} // namespace plat::replay
