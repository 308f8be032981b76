// The three video decoder kits over libavcodec: a parser cuts the fed bytes into access units
// wherever the pieces end, the decoder (frame threads) turns them into pictures in display order,
// and copybytes stops to report the sequence and each picture.

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <sched.h>
#include <vector>

#include "byte_reader.h"
#include "mc_dec_avc.h"
#include "mc_dec_hevc.h"
#include "mc_dec_mp2v.h"
#include "ten_bit_to_i420.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

enum class Kind { Avc, Hevc, Mp2v };

// A frame thread a processor the process may run on, at most two. One core decodes 1080p H.264 at
// about 140 pictures a second; the second keeps a 50 Hz picture ahead while the other core is busy.
// Each further thread holds a picture and a decoder context of its own (about 7 MB at 1080p) and
// adds a picture of delay.
constexpr int kMaxFrameThreads = 2;

int decoderThreads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::clamp(CPU_COUNT(&set), 1, kMaxFrameThreads);
}

// Exact rates of the MPEG-2 frame_rate_code.
constexpr u32 kMp2vRates[9][2] = {{0, 1},     {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                                  {30, 1},    {50, 1},       {60000, 1001}, {60, 1}};

class VideoKit {
public:
    mc_stream_object_t object;  // first: the object's address is the kit's

    explicit VideoKit(Kind kind) : kind_(kind) {
        std::memset(&object, 0, sizeof object);
        object.copybytes = copybytesSlot;
        object.auxinfo = auxinfoSlot;
        object.done = doneSlot;
        object.free = freeSlot;
        object.owner = this;
        std::memset(&sequence_, 0, sizeof sequence_);
        std::memset(&size_, 0, sizeof size_);
        std::memset(&structure_, 0, sizeof structure_);
        structure_.picture_structure = 3;
        structure_.progressive_frame = 1;
    }

    ~VideoKit() {
        dropPictures();
        av_frame_free(&scratch_);
        av_packet_free(&packet_);
        av_parser_close(parser_);
        avcodec_free_context(&context_);
        sws_freeContext(sws_);
    }

    bool open() {
        const AVCodecID id = kind_ == Kind::Avc ? AV_CODEC_ID_H264 : kind_ == Kind::Hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_MPEG2VIDEO;
        const AVCodec *codec = avcodec_find_decoder(id);
        if (!codec) return false;
        parser_ = av_parser_init(id);
        context_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        scratch_ = av_frame_alloc();
        if (!parser_ || !context_ || !packet_ || !scratch_) return false;
        context_->thread_count = decoderThreads();
        context_->thread_type = FF_THREAD_FRAME;
        context_->pkt_timebase = AVRational{1, 27000000};
        return avcodec_open2(context_, codec, nullptr) == 0;
    }

    u32 copybytes(const u8 *data, u32 length) {
        releaseCurrent();
        status_ = 0;
        if (!data && length) {
            status_ = MC_VDEC_EVENT | MC_VDEC_REFUSED;
            return 0;
        }
        if (nextEvent()) return 0;
        u32 taken = 0;
        while (taken < length) {
            // The parser reads a little past the bytes it is given: it gets them from a padded copy.
            const u32 window = std::min<u32>(length - taken, kWindow);
            std::memcpy(padded_.data(), data + taken, window);
            std::memset(padded_.data() + window, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            u8 *unit = nullptr;
            int unitSize = 0;
            const int used = av_parser_parse2(parser_, context_, &unit, &unitSize, padded_.data(), static_cast<int>(window),
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) break;
            taken += static_cast<u32>(used);
            fed_ += static_cast<u32>(used);
            if (unitSize > 0) {
                const int64_t time = timeOfUnitAt(units_);
                units_ += static_cast<u64>(unitSize);
                decode(unit, unitSize, time);
            }
            if (nextEvent()) break;
            if (used == 0 && unitSize == 0) break;
        }
        return taken;
    }

    i32 auxinfo(u32 option, void *info, u32 size) {
        switch (option) {
        case MC_VDEC_GET_STATUS:
            return static_cast<i32>(status_);
        case MC_VDEC_SET_TIME:
        case MC_HEVC_SET_TIME:
            if (!info || size < 8) return -1;
            setTime(info);
            return 0;
        case MC_VDEC_GET_TIME:
        case MC_HEVC_GET_TIME: {
            if (!info || size < 8) return -1;
            const i64 *time = current_ && current_->pts != AV_NOPTS_VALUE ? &currentTime_ : nullptr;
            std::memcpy(info, &time, sizeof time);
            return current_ ? 0 : -1;
        }
        case MC_VDEC_GET_SEQUENCE:
            return handOut(info, size, sequenceKnown_ ? &sequence_ : nullptr);
        case MC_VDEC_GET_SIZE:
            return handOut(info, size, sequenceKnown_ ? &size_ : nullptr);
        case MC_VDEC_GET_STRUCTURE:
            return handOut(info, size, sequenceKnown_ ? &structure_ : nullptr);
        case MC_VDEC_GET_PICTURE:
            return writePicture(info, size);
        case MC_VDEC_SETUP_DEFAULTS:
        case MC_VDEC_SETUP_MODE:
        case MC_VDEC_SETUP_PARSER:
        case MC_VDEC_SETUP_FIELDS:
        case MC_VDEC_SETUP_DISPLAY:
        case MC_VDEC_INIT_FRAME_PARSER:
        case MC_VDEC_START_DECODING:
        case MC_VDEC_GET_USER_DATA:
            return 0;
        default:
            return -1;
        }
    }

    // The end of the stream: the decoder also lets go of the pictures it holds for reference or
    // reordering (the engine frees the kit next; a fuzz target feeds it the next stretch), and the
    // times not yet given to a unit are forgotten. The decoder keeps its memory.
    void done() {
        dropPictures();
        avcodec_flush_buffers(context_);
        marks_.clear();
        status_ = 0;
    }

private:
    static VideoKit *of(mc_stream_object_t *object) { return static_cast<VideoKit *>(object->owner); }
    static u32 copybytesSlot(mc_stream_object_t *o, u8 *data, u32 n) { return of(o)->copybytes(data, n); }
    static i32 auxinfoSlot(mc_stream_object_t *o, u32, u32 option, void *info, u32 size) {
        return of(o)->auxinfo(option, info, size);
    }
    static void doneSlot(mc_stream_object_t *o, i32) { of(o)->done(); }
    static void freeSlot(mc_stream_object_t *o) { delete of(o); }

    template <typename T>
    static i32 handOut(void *info, u32 size, T *record) {
        if (!info || size < sizeof(void *)) return -1;
        std::memcpy(info, &record, sizeof record);
        return record ? 0 : -1;
    }

    // A time belongs to the access unit that starts in the bytes fed after it. The parser hands
    // out units back to back, so a unit's start is the sum of the units before it, whatever the
    // pieces the bytes came in.
    void setTime(const void *info) {
        i64 time;
        std::memcpy(&time, info, sizeof time);
        if (!marks_.empty() && marks_.back().offset == fed_) marks_.pop_back();
        // Times of bytes that never make a unit are not kept for ever.
        if (marks_.size() >= kMaxMarks) marks_.pop_front();
        marks_.push_back(Mark{fed_, time, false});
    }

    int64_t timeOfUnitAt(u64 start) {
        // A unit may take the start code's leading zero byte of the chunk before it along.
        constexpr u64 kSlack = 4;
        size_t found = marks_.size();
        for (size_t i = 0; i < marks_.size() && marks_[i].offset <= start + kSlack; ++i) found = i;
        if (found == marks_.size()) return AV_NOPTS_VALUE;
        marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(found));
        Mark &mark = marks_.front();
        const bool fresh = !mark.used && mark.time >= 0;
        mark.used = true;
        return fresh ? mark.time : AV_NOPTS_VALUE;
    }

    void decode(const u8 *unit, int size, int64_t pts) {
        if (kind_ == Kind::Mp2v && readMpeg2Headers(unit, static_cast<size_t>(size))) takeHeldPictures();
        packet_->data = const_cast<u8 *>(unit);
        packet_->size = size;
        packet_->pts = pts;
        packet_->dts = AV_NOPTS_VALUE;
        for (;;) {
            const int sent = avcodec_send_packet(context_, packet_);
            receive();
            if (sent != AVERROR(EAGAIN)) break;
        }
    }

    void receive() {
        while (avcodec_receive_frame(context_, scratch_) == 0) {
            AVFrame *picture = av_frame_clone(scratch_);
            av_frame_unref(scratch_);
            if (picture) pictures_.push_back(picture);
        }
    }

    // libavcodec's MPEG-2 decoder drops the picture it holds back for reordering when a sequence
    // of another size starts: it is taken out first, as at the end of a stream.
    void takeHeldPictures() {
        avcodec_send_packet(context_, nullptr);
        receive();
        avcodec_flush_buffers(context_);
    }

    // The sequence header's aspect and rate codes and the picture's structure, which libavcodec
    // does not hand out as such. True when a sequence of another size than the last starts here.
    bool readMpeg2Headers(const u8 *p, size_t size) {
        bool resized = false;
        for (size_t i = 0; i + 4 <= size; ++i) {
            if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
            const u8 code = p[i + 3];
            zeb::BitReader bits(p + i + 4, size - i - 4);
            if (code == 0xB3) {
                const u32 width = static_cast<u32>(bits.read(12));
                const u32 height = static_cast<u32>(bits.read(12));
                const u32 aspect = static_cast<u32>(bits.read(4));
                const u32 rate = static_cast<u32>(bits.read(4));
                if (bits.ok()) {
                    resized = resized || (mp2vWidth_ != 0 && (width != mp2vWidth_ || height != mp2vHeight_));
                    mp2vWidth_ = width;
                    mp2vHeight_ = height;
                    mp2vAspect_ = aspect;
                    mp2vRate_ = rate;
                }
            } else if (code == 0x00) {
                structure_.temporal_reference = static_cast<u32>(bits.read(10));
                structure_.picture_coding_type = static_cast<u32>(bits.read(3));
                structure_.picture_structure = 3;
                structure_.progressive_frame = 1;
            } else if (code == 0xB5 && bits.read(4) == 8) {  // picture coding extension
                bits.skip(16 + 2);
                const u32 pictureStructure = static_cast<u32>(bits.read(2));
                bits.skip(7);
                const u32 progressive = static_cast<u32>(bits.read(1));
                if (bits.ok()) {
                    structure_.picture_structure = pictureStructure;
                    structure_.progressive_frame = progressive;
                }
            }
            i += 3;
        }
        return resized;
    }

    // The next event: the sequence before the first picture and before a picture of a new size,
    // else the next picture.
    bool nextEvent() {
        if (pictures_.empty()) return false;
        AVFrame *picture = pictures_.front();
        if (!sequenceKnown_ || u32(picture->width) != sequence_.width || u32(picture->height) != sequence_.height) {
            describe(picture);
            status_ = MC_VDEC_EVENT | MC_VDEC_SEQUENCE;
            return true;
        }
        pictures_.pop_front();
        current_ = picture;
        currentTime_ = picture->pts;
        status_ = kind_ == Kind::Avc ? MC_AVC_PICTURE_STATUS : kind_ == Kind::Hevc ? MC_HEVC_PICTURE_STATUS : MC_MP2V_PICTURE_STATUS;
        return true;
    }

    void describe(const AVFrame *picture) {
        sequenceKnown_ = true;
        sequence_.width = size_.width = static_cast<u32>(picture->width);
        sequence_.height = size_.height = static_cast<u32>(picture->height);
        sequence_.coded_width = static_cast<u32>(context_->coded_width);
        sequence_.coded_height = static_cast<u32>(context_->coded_height);
        const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
        sequence_.bit_depth = format ? static_cast<u32>(format->comp[0].depth) : 8;
        AVRational sar = picture->sample_aspect_ratio.num ? picture->sample_aspect_ratio : context_->sample_aspect_ratio;
        sequence_.sar_width = static_cast<u32>(std::max(sar.num, 0));
        sequence_.sar_height = static_cast<u32>(std::max(sar.den, 0));
        if (kind_ == Kind::Mp2v) {
            sequence_.aspect_ratio_information = mp2vAspect_;
            sequence_.frame_rate_code = mp2vRate_;
        }
        AVRational rate = context_->framerate;
        if (kind_ == Kind::Mp2v && rate.num <= 0 && mp2vRate_ >= 1 && mp2vRate_ <= 8)
            rate = AVRational{static_cast<int>(kMp2vRates[mp2vRate_][0]), static_cast<int>(kMp2vRates[mp2vRate_][1])};
        const bool known = rate.num > 0 && rate.den > 0;
        sequence_.frame_rate_numerator = known ? static_cast<u32>(rate.num) : 0;
        sequence_.frame_rate_denominator = known ? static_cast<u32>(rate.den) : 1;
    }

    // Writes the current picture as 8-bit I420 into the planes the record describes, no more than
    // the record's size and strides allow.
    i32 writePicture(void *info, u32 size) {
        const u32 expected = kind_ == Kind::Mp2v ? sizeof(mc_mp2v_picture) : sizeof(mc_vdec_picture);
        if (!info || size != expected || !current_) return -1;
        mc_vdec_picture record;
        std::memcpy(&record, static_cast<u8 *>(info) + (kind_ == Kind::Mp2v ? 8 : 0), sizeof record);
        const int width = std::min<int>(static_cast<int>(std::min<u32>(record.width, 1u << 16)), current_->width);
        const int height = std::min<int>(static_cast<int>(std::min<u32>(record.height, 1u << 16)), current_->height);
        const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        if (record.fourcc != MC_VDEC_FOURCC_I420 || width <= 0 || height <= 0 || !record.plane[0] || !record.plane[1] ||
            !record.plane[2] || record.stride[0] < u32(width) || record.stride[1] < u32(chromaWidth) ||
            record.stride[2] < u32(chromaWidth))
            return -1;
        const AVFrame *source = current_;
        const int widths[3] = {width, chromaWidth, chromaWidth};
        const int heights[3] = {height, chromaHeight, chromaHeight};
        const bool fullRange = source->color_range == AVCOL_RANGE_JPEG;
        if (source->format == AV_PIX_FMT_YUV420P10LE && !fullRange) {
            if (!tenBit_.prepared(source->width, source->height)) tenBit_.prepare(source->width, source->height);
            if (tenBit_.ready(source->width, source->height)) {
                for (int plane = 0; plane < 3; ++plane)
                    tenBit_.convertPlane(plane, source->data[plane], source->linesize[plane], record.plane[plane],
                                         static_cast<int>(record.stride[plane]), widths[plane], heights[plane]);
                return 0;
            }
        }
        // Full range (video_full_range_flag 1) goes through the conversion too: the picture is shown
        // as video range, where its blacks and whites would be clipped.
        if (source->format != AV_PIX_FMT_YUV420P || fullRange) {
            source = converted();
            if (!source) return -1;
        }
        for (int plane = 0; plane < 3; ++plane)
            av_image_copy_plane(record.plane[plane], static_cast<int>(record.stride[plane]), source->data[plane],
                                source->linesize[plane], widths[plane], heights[plane]);
        return 0;
    }

    // The current picture converted to 8-bit I420 as ffmpeg's own conversion makes it (Main10
    // mostly goes the quicker way above).
    const AVFrame *converted() {
        const AVFrame *in = current_;
        if (!prepareScaler(in)) return nullptr;
        if (!converted_ || converted_->width != in->width || converted_->height != in->height) {
            av_frame_free(&converted_);
            converted_ = av_frame_alloc();
            if (!converted_) return nullptr;
            converted_->format = AV_PIX_FMT_YUV420P;
            converted_->width = in->width;
            converted_->height = in->height;
            if (av_frame_get_buffer(converted_, 0) < 0) {
                av_frame_free(&converted_);
                return nullptr;
            }
        }
        sws_scale(sws_, in->data, in->linesize, 0, in->height, converted_->data, converted_->linesize);
        return converted_;
    }

    // The conversion of pictures of this one's size, format and range to 8-bit video-range I420, made
    // anew when one of them changes. The source range is set before the context is made: a 10-bit
    // source takes no later change of it.
    bool prepareScaler(const AVFrame *in) {
        const bool fullRange = in->color_range == AVCOL_RANGE_JPEG;
        if (sws_ && swsWidth_ == in->width && swsHeight_ == in->height && swsFormat_ == in->format &&
            swsFullRange_ == fullRange)
            return true;
        sws_freeContext(sws_);
        sws_ = sws_alloc_context();
        if (!sws_) return false;
        av_opt_set_int(sws_, "srcw", in->width, 0);
        av_opt_set_int(sws_, "srch", in->height, 0);
        av_opt_set_int(sws_, "src_format", in->format, 0);
        av_opt_set_int(sws_, "dstw", in->width, 0);
        av_opt_set_int(sws_, "dsth", in->height, 0);
        av_opt_set_int(sws_, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(sws_, "sws_flags", SWS_BICUBIC, 0);
        av_opt_set_int(sws_, "src_range", fullRange, 0);
        if (sws_init_context(sws_, nullptr, nullptr) < 0) {
            sws_freeContext(sws_);
            sws_ = nullptr;
            return false;
        }
        swsWidth_ = in->width;
        swsHeight_ = in->height;
        swsFormat_ = in->format;
        swsFullRange_ = fullRange;
        return true;
    }

    void releaseCurrent() { av_frame_free(&current_); }

    void dropPictures() {
        releaseCurrent();
        for (AVFrame *f : pictures_) av_frame_free(&f);
        pictures_.clear();
        av_frame_free(&converted_);
    }

    static constexpr u32 kWindow = 65536;
    static constexpr size_t kMaxMarks = 256;

    Kind kind_;
    std::vector<u8> padded_ = std::vector<u8>(kWindow + AV_INPUT_BUFFER_PADDING_SIZE);
    AVCodecParserContext *parser_ = nullptr;
    AVCodecContext *context_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *scratch_ = nullptr;
    AVFrame *converted_ = nullptr;
    SwsContext *sws_ = nullptr;
    int swsWidth_ = 0, swsHeight_ = 0, swsFormat_ = AV_PIX_FMT_NONE;  // what sws_ converts
    bool swsFullRange_ = false;
    mckit::TenBitToI420 tenBit_;
    std::deque<AVFrame *> pictures_;
    AVFrame *current_ = nullptr;
    i64 currentTime_ = 0;
    u32 status_ = 0;
    struct Mark {
        u64 offset;
        i64 time;
        bool used;
    };
    std::deque<Mark> marks_;
    u64 fed_ = 0;    // bytes the parser took
    u64 units_ = 0;  // bytes of the units it handed out
    bool sequenceKnown_ = false;
    mc_vdec_sequence sequence_;
    mc_vdec_size size_;
    mc_vdec_structure structure_;
    u32 mp2vWidth_ = 0;  // of the last sequence header
    u32 mp2vHeight_ = 0;
    u32 mp2vAspect_ = 0;
    u32 mp2vRate_ = 0;
};

mc_stream_object_t *openKit(Kind kind) {
    auto *kit = new (std::nothrow) VideoKit(kind);
    if (!kit) return nullptr;
    if (!kit->open()) {
        delete kit;
        return nullptr;
    }
    return &kit->object;
}

}  // namespace

extern "C" {

mc_stream_object_t *open_h264in_Video_stream_ex(void *, void *, void *) { return openKit(Kind::Avc); }
mc_stream_object_t *open_hevcin_Video_stream_ex(void *, void *, void *) { return openKit(Kind::Hevc); }
mc_stream_object_t *open_MPEGin_Video_stream_ex(void *, void *, void *) { return openKit(Kind::Mp2v); }

}  // extern "C"
