// The kit's eight calls over TsDemux, in stream mode over the engine's fifos.

#include <algorithm>
#include <cstring>
#include <new>

#include "mc_demux_mp2.h"
#include "ts_demux.h"

namespace {

using mckit::KitHeap;

// Writes the chunks of one added stream into its output fifo and announces each one.
class WriterSink : public mckit::ChunkSink {
public:
    WriterSink(mc_stream_object_t *writer, mc_printf_ex_fn warn, void *context)
        : writer_(writer), warn_(warn), context_(context) {}

    // A chunk goes into the fifo whole or not at all. Without room for every byte it is dropped
    // with a warning, and a short copybytes ends here too. Neither case is announced, so the
    // receiver is not told of bytes it cannot find.
    void chunk(uint16_t pid, const uint8_t *data, size_t size, int64_t time) override {
        const u32 length = static_cast<u32>(size);
        if (!fits(pid, length)) return;
        if (writer_->copybytes(writer_, const_cast<u8 *>(data), length) != length) return;
        announce(pid, length, time);
    }

    // A write window of the fifo: the free space nothing else writes to until the commit.
    uint8_t *window(size_t most, size_t &room) override {
        // These three functions are optional, as mp2DemuxStreamModeAddStream does not ask for
        // them. A null window makes TsDemux gather the unit in its own buffer and hand it over
        // through chunk().
        if (!writer_->request || !writer_->confirm || !writer_->chunk_size) return nullptr;
        // Free space and chunk_size limit the window too: with most 60000, 20000 bytes free and a
        // chunk_size of 8192, the caller gets 8192. room is set only together with a window.
        const size_t n = std::min<size_t>({most, writer_->usable_bytes(writer_), writer_->chunk_size(writer_)});
        u8 *window = n ? writer_->request(writer_, static_cast<u32>(n)) : nullptr;
        if (window) room = n;
        return window;
    }

    // The room is checked again, as for a copied chunk: the unit goes whole or not at all.
    void commit(uint16_t pid, size_t size, int64_t time) override {
        const u32 length = static_cast<u32>(size);
        if (!fits(pid, length)) return;
        // The payload already lies in the window, so confirming its length is all that is left to
        // do; a unit refused above stays unconfirmed.
        writer_->confirm(writer_, length);
        announce(pid, length, time);
    }

    mc_stream_object_t *writer() const { return writer_; }

private:
    bool fits(uint16_t pid, u32 length) const {
        if (writer_->usable_bytes(writer_) >= length) return true;
        if (warn_) warn_(context_, "mc_demux_mp2: output full, chunk of PID 0x%04x (%u bytes) dropped", pid, length);
        return false;
    }

    void announce(uint16_t pid, u32 length, int64_t time) {
        mp2dmux_chunk_info info;
        std::memset(&info, 0, sizeof info);
        info.pid = pid;
        info.length = static_cast<i32>(length);
        info.time = time;
        // Sent after the bytes are in the fifo, so that a receiver acting on it at once finds them
        // there.
        writer_->auxinfo(writer_, 0, MP2DMUX_CHUNK_INFO, &info, sizeof info);
    }

    mc_stream_object_t *writer_;
    mc_printf_ex_fn warn_;
    void *context_;
};

}  // namespace

// The state behind one handle. heap stands first because demux and sinks keep its address: it must
// be built before them and outlive them, and the object must stay where it was built.
struct mp2dmux_tt {
    explicit mp2dmux_tt(const KitHeap &h) : heap(h), demux(&heap), sinks(mckit::KitAllocator<WriterSink *>(&heap)) {}

    KitHeap heap;
    mckit::TsDemux demux;
    mc_printf_ex_fn warn = nullptr;
    mc_stream_object_t *input = nullptr;
    mc_auxinfo_fn savedAuxinfo = nullptr;
    void *savedContext = nullptr;
    mckit::KitVector<WriterSink *> sinks;
};

namespace {

// The streams go first because they hold pointers to the sinks. The sinks were built by placement
// new in heap memory, so each needs its destructor run before its block is released.
void dropSinks(mp2dmux_tt *d) {
    d->demux.removeStreams();
    for (WriterSink *sink : d->sinks) {
        sink->~WriterSink();
        d->heap.release(sink);
    }
    d->sinks.clear();
}

// The input reader's auxinfo while in stream mode: each chunk announced on the writer makes the
// demultiplexer take everything the fifo holds.
i32 inputAuxinfo(mc_stream_object_t *reader, u32, u32 option, void *, u32) {
    if (option != MP2DMUX_CHUNK_INFO) return 0;
    auto *d = static_cast<mp2dmux_tt *>(reader->context);
    try {
        u32 filled;
        while ((filled = reader->usable_bytes(reader)) > 0) {
            // At least one byte is requested even when chunk_size gives 0, so each round makes
            // progress.
            const u32 n = std::min(filled, std::max<u32>(reader->chunk_size(reader), 1));
            const u8 *window = reader->request(reader, n);
            if (!window) return -1;
            d->demux.feed(window, n);
            // Confirmed after feed has returned, since feed reads straight from the window; what
            // it needs later it has copied by then.
            reader->confirm(reader, n);
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The result stays -1 until the PAT and the PMT of each program in it are known, although the
    // bytes have been taken.
    return d->demux.psiComplete() ? 0 : -1;
}

// Null covers a missing handle, an unread PAT, an index past the end and a program whose PMT has
// not come. The pointer goes stale when a new PAT replaces the program list.
const mckit::Program *programAt(mp2dmux_tt *d, u32 index) {
    if (!d || !d->demux.patKnown() || index >= d->demux.programs().size()) return nullptr;
    const mckit::Program &program = d->demux.programs()[index];
    return program.pmtKnown ? &program : nullptr;
}

}  // namespace

extern "C" {

mp2dmux_tt *mp2DemuxNew(mc_get_rc_fn get_rc, void *context, const mp2dmux_settings *) {
    if (!get_rc) return nullptr;
    KitHeap heap;
    heap.mallocEx = reinterpret_cast<mc_malloc_ex_fn>(get_rc(context, "malloc_ex"));
    heap.freeEx = reinterpret_cast<mc_free_ex_fn>(get_rc(context, "free_ex"));
    heap.context = context;
    if (!heap.mallocEx || !heap.freeEx) return nullptr;
    void *memory = heap.mallocEx(context, sizeof(mp2dmux_tt));
    if (!memory) return nullptr;
    // The TsDemux constructor allocates and may throw; the raw block then goes back through the
    // local copy of the heap.
    try {
        auto *d = new (memory) mp2dmux_tt(heap);
        d->warn = reinterpret_cast<mc_printf_ex_fn>(get_rc(context, "wrn_printf_ex"));
        return d;
    } catch (const std::bad_alloc &) {
        heap.freeEx(context, memory);
        return nullptr;
    }
}

i32 mp2DemuxStreamModeInit(mp2dmux_tt *d, const mp2dmux_stream_mode_init *init) {
    // A second start is refused while an input is attached: it would save inputAuxinfo as the
    // reader's own function, and the original could not be restored.
    if (!d || !init || !init->input || d->input) return -1;
    mc_stream_object_t *reader = init->input;
    if (!reader->usable_bytes || !reader->request || !reader->confirm || !reader->chunk_size) return -1;
    d->input = reader;
    d->savedAuxinfo = reader->auxinfo;
    d->savedContext = reader->context;
    reader->context = d;
    reader->auxinfo = inputAuxinfo;
    return 0;
}

i32 mp2DemuxGetFileInfo(mp2dmux_tt *d, mp2dmux_file_info *info) {
    if (!d || !info || !d->demux.patKnown()) return -1;
    std::memset(info, 0, sizeof *info);
    info->program_count = static_cast<u32>(d->demux.programs().size());
    // Counts the bytes fed so far, so it grows while input arrives.
    info->size = d->demux.bytesFed();
    info->transport_stream_id = d->demux.transportStreamId();
    info->packet_size = MP2DMUX_PACKET_SIZE;
    info->pat_version = d->demux.patVersion();
    return 0;
}

i32 mp2DemuxGetProgramInfo(mp2dmux_tt *d, mp2dmux_program_info *info, u32 index) {
    const mckit::Program *program = programAt(d, index);
    if (!program || !info) return -1;
    std::memset(info, 0, sizeof *info);
    info->program_number = program->number;
    info->pmt_pid = program->pmtPid;
    info->pcr_pid = program->pcrPid;
    info->pmt_version = program->pmtVersion;
    info->stream_count = static_cast<u32>(program->streams.size());
    return 0;
}

i32 mp2DemuxGetStreamFormat(mp2dmux_tt *d, mp2dmux_stream_format *format, u32 program_index, u32 stream_index) {
    const mckit::Program *program = programAt(d, program_index);
    if (!program || !format || stream_index >= program->streams.size()) return -1;
    const mckit::EsInfo &es = program->streams[stream_index];
    std::memset(format, 0, sizeof *format);
    format->kind = static_cast<u8>(mckit::TsDemux::kindOf(es));
    format->pid = es.pid;
    format->stream_type = es.streamType;
    return 0;
}

i32 mp2DemuxStreamModeAddStream(mp2dmux_tt *d, const mp2dmux_add_stream *add) {
    if (!d || !d->input || !add || !add->output) return -1;
    const mckit::Program *program = programAt(d, add->program_index);
    if (!program || add->stream_index >= program->streams.size()) return -1;
    mc_stream_object_t *writer = add->output;
    if (!writer->usable_bytes || !writer->copybytes || !writer->auxinfo) return -1;
    try {
        // Streams written to one fifo share its sink, which lends one write window at a time.
        auto shared = std::find_if(d->sinks.begin(), d->sinks.end(), [&](WriterSink *s) { return s->writer() == writer; });
        WriterSink *sink = shared != d->sinks.end() ? *shared : nullptr;
        if (!sink) {
            // Reserved before the sink exists, so that push_back cannot throw and leave behind a
            // sink that nothing owns.
            d->sinks.reserve(d->sinks.size() + 1);
            void *memory = d->heap.allocate(sizeof(WriterSink));
            sink = new (memory) WriterSink(writer, d->warn, d->heap.context);
            d->sinks.push_back(sink);
        }
        d->demux.addStream(program->streams[add->stream_index], sink);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

// May be repeated: a second call finds no sinks and no input. mp2DemuxFree relies on this to call
// it in whatever state the handle is.
i32 mp2DemuxStreamModeDone(mp2dmux_tt *d, i32) {
    if (!d) return -1;
    dropSinks(d);
    if (d->input) {
        d->input->auxinfo = d->savedAuxinfo;
        d->input->context = d->savedContext;
        d->input = nullptr;
    }
    return 0;
}

void mp2DemuxFree(mp2dmux_tt *d) {
    if (!d) return;
    mp2DemuxStreamModeDone(d, 1);
    // Copied out because the destructor ends d->heap, whose function is still needed to release
    // the block d lies in.
    const KitHeap heap = d->heap;
    d->~mp2dmux_tt();
    heap.release(d);
}

}  // extern "C"
