// The video view under load: 1080p I420 pictures handed at 50 a second from a thread, to RenderView
// (copy on hand-over, 41 ms repaint timer) and to a bare QOpenGLWidget with the same shaders that
// repaints on every hand-over, in turns: two runs of 10 s each. Run under xvfb-run; the bench keeps
// to two cores.
//
// A picture's latency runs from its hand-over to the frameSwapped of the first paint after it; a
// picture replaced before a paint is not drawn and not counted. The paint is taken to draw the
// last picture handed before its paint event, so a hand-over between that event and the upload
// counts as older: the figure errs on the slow side.

// The bare view calls OpenGL directly, as RenderView does.
#define GL_GLEXT_PROTOTYPES 1

#include <sched.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "renderview.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 25;
// I420 takes a full-size luma plane and two quarter-size chroma planes: 1920 * 1080 * 3 / 2 =
// 3,110,400 bytes. The cast widens the product before it is multiplied out.
constexpr size_t kPictureBytes = static_cast<size_t>(kWidth) * kHeight * 3 / 2;
constexpr auto kRun = std::chrono::seconds(10);
constexpr int kRounds = 2;  // of each view, in turns
constexpr auto kWarmUp = std::chrono::seconds(2);
constexpr auto kPeriod = std::chrono::milliseconds(20);
constexpr float k16by9 = 16.0f / 9.0f;

// 25 ffmpeg testsrc2 pictures, made once and cached.
std::vector<u8> testPictures() {
    const QString cache = BENCH_CACHE "/testsrc2-1080p-25.yuv";
    QFile file(cache);
    // A cache of the wrong size, such as one cut short by an interrupted run, is made again; a
    // complete one holds 25 * 3,110,400 = 77,760,000 bytes. The outcome of ffmpeg is not looked at
    // here, because the size check after reading settles it: too few or too many bytes give an
    // empty vector, on which main stops.
    if (!file.exists() || file.size() != static_cast<qint64>(kPictureBytes) * kFrames) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                QString("testsrc2=size=%1x%2:rate=25").arg(kWidth).arg(kHeight), "-frames:v",
                                QString::number(kFrames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", cache});
        ffmpeg.waitForFinished(120000);
    }
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != static_cast<qint64>(kPictureBytes) * kFrames) return {};
    return std::vector<u8>(bytes.begin(), bytes.end());
}

// The same shaders and draw as RenderView, painted whenever a picture is handed over.
class BareView : public QOpenGLWidget {
public:
    // The buffer has its full size from the start, so a paint before the first hand-over reads
    // valid memory. Its zero bytes come out as dark green: luma -16/219 and chroma -128/224 leave
    // about 0.3 in green and clamp red and blue to 0.
    BareView() : buffer_(kPictureBytes) {}

    void handOver(const u8 *picture) {
        {
            // Held for the copy alone, so that a paint uploads one whole picture and not parts of
            // two.
            std::lock_guard<std::mutex> lock(mutex_);
            std::memcpy(buffer_.data(), picture, kPictureBytes);
        }
        // The hand-over comes from the feeder thread, but a widget may be updated only in its own
        // thread, so the call is queued there. Several updates waiting before a paint merge into
        // one, which then draws the newest picture.
        QMetaObject::invokeMethod(this, QOverload<>::of(&QWidget::update), Qt::QueuedConnection);
    }

protected:
    void initializeGL() override {
        static const char *const vertex =
            "#version 410\nin vec4 vertexIn;\nin vec2 textureIn;\nout vec2 textureOut;\n"
            "void main(void)\n{\n    gl_Position = vertexIn;\n    textureOut = textureIn;\n}";
        static const char *const fragment =
            "#version 410\nin vec2 textureOut;\nout vec4 fragColor;\nuniform sampler2D tex_y;\n"
            "uniform sampler2D tex_u;\nuniform sampler2D tex_v;\nuniform mat3 yuv_to_rgb;\nvoid main(void)\n{\n"
            "    vec3 yuv;\n"
            "    yuv.x = (texture(tex_y, textureOut).r - 16.0 / 255.0) * (255.0 / 219.0);\n"
            "    yuv.y = (texture(tex_u, textureOut).r - 128.0 / 255.0) * (255.0 / 224.0);\n"
            "    yuv.z = (texture(tex_v, textureOut).r - 128.0 / 255.0) * (255.0 / 224.0);\n"
            "    fragColor = vec4(clamp(yuv_to_rgb * yuv, 0.0, 1.0), 1.0);\n}";
        const GLuint program = glCreateProgram();
        for (const auto &[type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
        // The output binding takes effect at the next link, so it has to come before
        // glLinkProgram.
        glBindFragDataLocation(program, 0, "fragColor");
        glLinkProgram(program);
        // glUniform calls act on the program in use, so this precedes them. paintGL selects
        // neither program, vertex array nor vertex buffer again; it relies on what is left bound
        // here in the widget's own context.
        glUseProgram(program);
        // Stored by columns, as GL_FALSE below says: the first three numbers weigh luma, the next
        // three U, the last three V. Video white, Y = 235 with neutral chroma, gives (235 - 16) /
        // 219 = 1 in each colour.
        static const GLfloat bt709[9] = {1.0f, 1.0f, 1.0f, 0.0f, -0.187324f, 1.8556f, 1.5748f, -0.468124f, 0.0f};
        glUniformMatrix3fv(glGetUniformLocation(program, "yuv_to_rgb"), 1, GL_FALSE, bt709);
        const char *const samplers[3] = {"tex_y", "tex_u", "tex_v"};
        // Sampler i reads texture unit i, the unit paintGL binds plane i to.
        for (int i = 0; i < 3; ++i) glUniform1i(glGetUniformLocation(program, samplers[i]), i);
        GLuint array = 0, buffer = 0;
        // A core profile context draws nothing without a bound vertex array object.
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLuint vertexIn = static_cast<GLuint>(glGetAttribLocation(program, "vertexIn"));
        const GLuint textureIn = static_cast<GLuint>(glGetAttribLocation(program, "textureIn"));
        glEnableVertexAttribArray(vertexIn);
        glVertexAttribPointer(vertexIn, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(textureIn);
        // Each vertex is four floats, 16 bytes: x, y, then the texture coordinates, which
        // therefore start at byte 8.
        glVertexAttribPointer(textureIn, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
        glGenTextures(3, textures_);
        for (GLuint texture : textures_) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // Rows are packed without padding. Widths of 1920 and 960 would also fit the default
        // alignment of 4, but a plane width that is not a multiple of 4 would be read skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    void paintGL() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Keeps the picture at 16:9 inside the widget, with black bars from the clear around it. A
        // 1000 x 1000 widget gives sx = 1 and sy = 1000 / 1777.8 = 0.5625, so the bars lie above
        // and below.
        const float sx = std::min(1.0f, k16by9 * height() / width());
        const float sy = std::min(1.0f, width() / (k16by9 * height()));
        // Texture row 0 is the top row of the picture, so the lower corners take v = 1 and the
        // upper ones v = 0; otherwise the picture would stand on its head.
        const GLfloat vertices[16] = {-sx, -sy, 0, 1, sx, -sy, 1, 1, -sx, sy, 0, 0, sx, sy, 1, 0};
        glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        // glTexImage2D has read the client memory by the time it returns, so the lock must cover
        // the uploads. A hand-over arriving meanwhile waits until the paint returns.
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t luma = static_cast<size_t>(kWidth) * kHeight;
        // U follows the 2,073,600 luma bytes, and V follows U's quarter of that, at byte
        // 2,592,000.
        const u8 *planes[3] = {buffer_.data(), buffer_.data() + luma, buffer_.data() + luma * 5 / 4};
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            const int w = i ? kWidth / 2 : kWidth, h = i ? kHeight / 2 : kHeight;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, planes[i]);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    std::mutex mutex_;
    std::vector<u8> buffer_;
    GLuint textures_[3] = {0, 0, 0};
};

// Takes the values by copy, so sorting leaves the caller's order alone. The index is p * size
// rounded down: for 802 values and p = 0.99 it is 793, the 794th smallest. The clamp keeps p = 1
// inside the vector.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// Sums over the rounds of one view: measure adds to the fields and does not reset them, so rates
// and percentiles cover all its runs together.
struct Result {
    long swaps = 0;
    double countedSeconds = 0;
    std::vector<double> latencyMs;
    std::vector<double> handOverMs;
};

// Paint events note the picture the paint will draw; frameSwapped takes its latency.
class Probe : public QObject {
public:
    // Keeps references to the handed times, the last index and the result, so these must outlive
    // the probe. Its destruction removes the event filter and the connection, which lets each run
    // attach a new probe to the same view.
    Probe(QOpenGLWidget *view, const std::vector<Clock::time_point> &handed, const std::atomic<long> &last,
          Clock::time_point countFrom, Result &result)
        : handed_(handed), last_(last), countFrom_(countFrom), result_(result) {
        view->installEventFilter(this);
        connect(view, &QOpenGLWidget::frameSwapped, this, [this] {
            const Clock::time_point now = Clock::now();
            if (now < countFrom_) return;
            ++swaps_;
            // Repainting the same picture counts as a swap but gives no second latency. If
            // pictures 150 and 151 both arrive before a paint, only 151 is timed.
            if (painting_ > drawn_) {
                drawn_ = painting_;
                result_.latencyMs.push_back(
                    std::chrono::duration<double, std::milli>(now - handed_[static_cast<size_t>(painting_)]).count());
            }
        });
    }
    long swaps() const { return swaps_; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // The filter runs before the view handles the event, so the index is read before the
        // upload. Returning false lets the paint go on to the view.
        if (event->type() == QEvent::Paint) painting_ = last_.load();
        return false;
    }

private:
    const std::vector<Clock::time_point> &handed_;
    const std::atomic<long> &last_;
    Clock::time_point countFrom_;
    Result &result_;
    long painting_ = -1;
    long drawn_ = -1;
    long swaps_ = 0;
};

// Shows the view, hands pictures at 50 a second for one run, and adds what it measured to result.
template <typename HandOver>
void measure(QOpenGLWidget &view, const std::vector<u8> &pictures, HandOver handOver, Result &result) {
    view.resize(1338, 753);
    view.show();
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(500)) QCoreApplication::processEvents();

    // 10 s / 20 ms + 1 = 501 pictures, the first at 0 s and the last at 10 s.
    const size_t count = static_cast<size_t>(kRun / kPeriod) + 1;
    // Sized in full beforehand: the feeder writes entries while the probe reads others, so the
    // vector must not reallocate.
    std::vector<Clock::time_point> handed(count);
    std::atomic<long> last{-1};
    const Clock::time_point begin = Clock::now();
    Probe probe(&view, handed, last, begin + kWarmUp, result);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (size_t i = 0; i < count; ++i) {
            // Due times are counted from the start, so one late hand-over does not shift those
            // after it: picture 7 is due at 140 ms however long picture 6 took.
            std::this_thread::sleep_until(begin + i * kPeriod);
            const Clock::time_point at = Clock::now();
            handed[i] = at;
            handOver(pictures.data() + (i % kFrames) * kPictureBytes);
            if (at >= begin + kWarmUp)
                result.handOverMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
            // Stored after handed[i], so a probe that loads this index also sees its time. As it
            // follows the hand-over, a paint that slips in between is timed against the previous
            // picture.
            last = static_cast<long>(i);
        }
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The feeder uses locals of this function by reference and appends to the result, so it must
    // have ended before they are read or go out of scope.
    feeder.join();
    // Starts where the probe starts counting swaps, so the rate leaves out the warm-up: about 8 s
    // for each run.
    const double counted = std::chrono::duration<double>(Clock::now() - (begin + kWarmUp)).count();
    result.swaps += probe.swaps();
    result.countedSeconds += counted;
    // Hidden so that the other view's run is not burdened by this one's repaints.
    view.hide();
}

double drawsPerSecond(const Result &r) { return r.countedSeconds > 0 ? static_cast<double>(r.swaps) / r.countedSeconds : 0; }

// Two cores of those this process may use.
void keepToTwoCores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    // Takes the lowest two allowed: from cores 0, 2 and 5 it picks 0 and 2. With a single core
    // allowed, that one is kept.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof two, &two);
}

}  // namespace

int main(int argc, char **argv) {
    // Comes first because the affinity is set on the calling thread and inherited by threads and
    // processes started later, among them Qt's, the feeder and ffmpeg.
    keepToTwoCores();
    // The platform is read when QApplication is constructed, so the default must be set before
    // that; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QSurfaceFormat format;
    format.setVersion(4, 1);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);
    const std::vector<u8> pictures = testPictures();
    if (pictures.empty()) {
        std::fprintf(stderr, "no test pictures (ffmpeg)\n");
        return 1;
    }

    // The two views in turns, so that the anchor sees the load of the machine ours saw.
    Result video, reference;
    {
        RenderView view(nullptr);
        BareView bare;
        for (int round = 0; round < kRounds; ++round) {
            // The view itself is passed as the callback's user pointer, so the picture reaches
            // this RenderView through its static entry, called on the feeder thread.
            measure(view, pictures, [&view](const u8 *picture) {
                RenderView::FrameCallback(const_cast<u8 *>(picture), kWidth, kHeight, &view, k16by9);
            }, video);
            measure(bare, pictures, [&bare](const u8 *picture) { bare.handOver(picture); }, reference);
        }
    }

    zeb::bench::report("video_draws_per_s", drawsPerSecond(video), "1/s");
    zeb::bench::report("bare_gl_draws_per_s", drawsPerSecond(reference), "1/s");
    zeb::bench::report("video_frame_to_screen_ms_p50", percentile(video.latencyMs, 0.50), "ms");
    zeb::bench::report("video_frame_to_screen_ms_p99", percentile(video.latencyMs, 0.99), "ms");
    zeb::bench::report("bare_gl_frame_to_screen_ms_p50", percentile(reference.latencyMs, 0.50), "ms");
    zeb::bench::report("bare_gl_frame_to_screen_ms_p99", percentile(reference.latencyMs, 0.99), "ms");
    zeb::bench::report("video_handover_ms_p99", percentile(video.handOverMs, 0.99), "ms");
    return 0;
}
