// Direct OpenGL calls, not Qt's function wrappers.
#define GL_GLEXT_PROTOTYPES 1

#include "renderview.h"

#include <QByteArray>
#include <QSysInfo>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec_dolby.h"
#include "codec_video.h"

namespace {

constexpr int kRepaintIntervalMs = 41;
// About a second of ticks with nothing to draw stops the timer; a picture or a mode starts it again.
constexpr int kQuietTicksBeforeStop = 24;

// Process-wide: the view that takes pictures and, under the same lock, every copy into its buffer.
// The engine's threads outlive the window and keep the view pointer; the destructor clears it under
// this lock, so no copy runs into a freed buffer. Constant-initialized with a trivial destructor: it
// stays usable by a thread still handing pictures while the process ends. Order: this, then a
// view's frame mutex.
std::mutex g_liveViewLock;
RenderView *g_liveView = nullptr;

const char *const kVertexShader =
    "#version 410\n"
    "in vec4 vertexIn;\n"
    "in vec2 textureIn;\n"
    "out vec2 textureOut;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = vertexIn;\n"
    "    textureOut = textureIn;\n"
    "}";

// Broadcast video is limited range: Y 16-235 and U, V 16-240 expand to full range before the matrix.
// The target has the picture's own size, so each fragment is one luma sample, read at its centre
// from a nearest-sampled texture (software OpenGL samples that faster than a texelFetch); the
// chroma pairs are interpolated in one lookup. Software OpenGL spends most of a repaint in these
// lookups.
const char *const kFragmentShader =
    "#version 410\n"
    "in vec2 textureOut;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D tex_y;\n"
    "uniform sampler2D tex_uv;\n"
    "uniform mat3 yuv_to_rgb;\n"
    "void main(void)\n"
    "{\n"
    "    vec3 yuv;\n"
    "    yuv.x = (texture(tex_y, textureOut).r - 16.0 / 255.0) * (255.0 / 219.0);\n"
    "    yuv.yz = (texture(tex_uv, textureOut).rg - 128.0 / 255.0) * (255.0 / 224.0);\n"
    "    fragColor = vec4(clamp(yuv_to_rgb * yuv, 0.0, 1.0), 1.0);\n"
    "}";

// The converted picture, scaled to the view: a plain texture draw, which software OpenGL runs far
// faster than the three-plane conversion at the view's size.
const char *const kScaleFragmentShader =
    "#version 410\n"
    "in vec2 textureOut;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D tex_rgb;\n"
    "void main(void)\n"
    "{\n"
    "    fragColor = texture(tex_rgb, textureOut);\n"
    "}";

// Both programs read their corners in this layout: x, y, s, t.
constexpr GLuint kVertexInLocation = 0;
constexpr GLuint kTextureInLocation = 1;

// The conversion fills the picture-sized target whole, its first row at the bottom, so that the
// scaling draw's texture rows run as the picture's.
const GLfloat kWholeTarget[16] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};

// Column-major Y, U, V columns: BT.601 for standard definition, BT.709 above 576 lines.
const GLfloat kBt601[9] = {1.0f, 1.0f, 1.0f, 0.0f, -0.344136f, 1.772f, 1.402f, -0.714136f, 0.0f};
const GLfloat kBt709[9] = {1.0f, 1.0f, 1.0f, 0.0f, -0.187324f, 1.8556f, 1.5748f, -0.468124f, 0.0f};
constexpr int kStandardDefinitionLines = 576;

// The largest rectangle of the aspect centred in the view, as half-extents in device coordinates.
void fit(float aspect, int viewWidth, int viewHeight, GLfloat *sx, GLfloat *sy) {
    const float width = static_cast<float>(viewWidth);
    const float height = static_cast<float>(viewHeight);
    *sx = std::min(1.0f, aspect * height / width);
    *sy = std::min(1.0f, width / (aspect * height));
}

void writeLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<GLchar> log(static_cast<size_t>(std::max(length, 1)), 0);
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    qWarning("%s", log.data());
}

void setFilter(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void newTexture(GLuint *texture, GLint filter) {
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    setFilter(filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool compile(GLuint shader, const char *text) {
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE;
}

// Compiles and links the two shaders with the shared vertex layout; a failure ends the program.
GLuint buildProgram(const char *vertexText, const char *fragmentText) {
    const GLuint program = glCreateProgram();
    GLuint failed = 0;
    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    if (!compile(vertexShader, vertexText)) {
        failed = vertexShader;
    } else {
        glAttachShader(program, vertexShader);
        const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
        if (!compile(fragmentShader, fragmentText)) {
            failed = fragmentShader;
        } else {
            glAttachShader(program, fragmentShader);
            glBindFragDataLocation(program, 0, "fragColor");
            glBindAttribLocation(program, kVertexInLocation, "vertexIn");
            glBindAttribLocation(program, kTextureInLocation, "textureIn");
            glLinkProgram(program);
            GLint linked = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (linked == GL_TRUE) {
                glUseProgram(program);
                return program;
            }
            qWarning("Shader program failed to link");
            writeLog(program, true);
            std::exit(1);
        }
    }
    writeLog(failed, false);
    std::exit(1);
}

// A vertex array over a buffer of four corners in the shared layout.
void quadArray(GLuint *array, GLuint *buffer, const GLfloat (&corners)[16]) {
    glGenVertexArrays(1, array);
    glBindVertexArray(*array);
    glGenBuffers(1, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, *buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(kVertexInLocation);
    glVertexAttribPointer(kVertexInLocation, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(kTextureInLocation);
    glVertexAttribPointer(kTextureInLocation, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
}

// Storage is made only when the size changes; later pictures are written into it, which spares the
// driver a new allocation per picture. format is GL_RED for luma, GL_RG for the chroma pairs.
void uploadPlane(GLenum unit, GLuint texture, GLenum format, int width, int height, bool resized, const u8 *pixels) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (resized) {
        const GLint internal = format == GL_RG ? GL_RG8 : GL_R8;
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    }
}

// The U and V planes as one plane of U, V pairs, made while the picture is copied anyway.
void interleaveChroma(const u8 *u, const u8 *v, u8 *pairs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        pairs[2 * i] = u[i];
        pairs[2 * i + 1] = v[i];
    }
}

}  // namespace

RenderView::RenderView(QWidget *parent) : QOpenGLWidget(parent) {
    setAutoFillBackground(false);
    // Qt would otherwise clear the whole colour, depth and stencil buffer before every paint (the
    // desktop context has no discard); each paint covers the picture's rectangle anyway, and the bars
    // are cleared when they change.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    MC_Codec_RegisterRenderCallback(&RenderView::FrameCallback, this);
    osVersion_ = QSysInfo::productVersion();
    // The engine may keep the text: converted once, kept for the process.
    static const QByteArray *const version = new QByteArray(osVersion_.toUtf8());
    MC_Codec_SetOsVersion(version->constData());
    pictureBuffer_ = new u8[kPictureBufferBytes];
    {
        std::lock_guard<std::mutex> live(g_liveViewLock);
        g_liveView = this;
    }
    // A child, so that a test can count its ticks.
    repaintTimer_ = new QTimer(this);
    connect(repaintTimer_, &QTimer::timeout, this, &RenderView::repaintIfWanted);
    repaintTimer_->start(kRepaintIntervalMs);
}

RenderView::~RenderView() {
    {
        // Waits for a copy in progress; later hand-overs find no view.
        std::lock_guard<std::mutex> live(g_liveViewLock);
        if (g_liveView == this) g_liveView = nullptr;
    }
    repaintTimer_->stop();
    delete[] pictureBuffer_;
}

void RenderView::SetAspectRatioMode(int mode) {
    if (mode == aspectMode_) return;
    aspectMode_ = mode;
    std::lock_guard<std::mutex> frame(frameMutex_);
    wantRepaint();
}

void RenderView::wantRepaint() {
    repaintWanted_ = true;
    if (!timerStopped_) return;
    timerStopped_ = false;
    // Any thread: the timer is the main thread's. A view destroyed first drops the posted call. The
    // restart ticks at once, so the first picture after a quiet while is not held back a period.
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintTimer_->start();
            repaintIfWanted();
        },
        Qt::QueuedConnection);
}

void RenderView::repaintIfWanted() {
    {
        std::lock_guard<std::mutex> frame(frameMutex_);
        if (!repaintWanted_) {
            if (++quietTicks_ < kQuietTicksBeforeStop) return;
            quietTicks_ = 0;
            timerStopped_ = true;
            repaintTimer_->stop();
            return;
        }
        repaintWanted_ = false;
        quietTicks_ = 0;
    }
    update();
}

void RenderView::FrameCallback(u8 *picture, int width, int height, void *view, float aspect) {
    if (!picture || !view) return;
    std::lock_guard<std::mutex> live(g_liveViewLock);
    RenderView *const self = g_liveView;
    if (!self || self != view) return;
    // 64 bits: 2048x1088 and beyond must not wrap. A picture that does not fit whole, or has no
    // size, is skipped: the last one stays on screen.
    if (width <= 0 || height <= 0) return;
    const qint64 bytes = static_cast<qint64>(width) * height * 3 / 2;
    if (bytes > kPictureBufferBytes) return;
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>(width / 2) * (height / 2);
    std::lock_guard<std::mutex> frame(self->frameMutex_);
    self->pictureWidth_ = width;
    self->pictureHeight_ = height;
    self->pictureAspect_ = aspect;
    std::memcpy(self->pictureBuffer_, picture, luma);
    interleaveChroma(picture + luma, picture + luma + chroma, self->pictureBuffer_ + luma, chroma);
    self->hasPicture_ = true;
    self->pictureChanged_ = true;
    self->wantRepaint();
}

void RenderView::initializeGL() {
    program_ = prepareShaderProgram();
    textureUniformY_ = glGetUniformLocation(program_, "tex_y");
    textureUniformChroma_ = glGetUniformLocation(program_, "tex_uv");
    colourMatrixUniform_ = glGetUniformLocation(program_, "yuv_to_rgb");
    scaleProgram_ = buildProgram(kVertexShader, kScaleFragmentShader);
    textureUniformRgb_ = glGetUniformLocation(scaleProgram_, "tex_rgb");

    // The conversion's corners never change; the view's are written when the drawn rectangle does.
    quadArray(&conversionArray_, &conversionBuffer_, kWholeTarget);
    static const GLfloat kVertices[16] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
    quadArray(&vertexArray_, &vertexBuffer_, kVertices);
    drawnHalfWidth_ = drawnHalfHeight_ = -1.0f;

    // Luma is read at its texel centres, so nearest sampling returns each sample exactly.
    newTexture(&textures_[0], GL_NEAREST);
    newTexture(&textures_[1], GL_LINEAR);
    newTexture(&rgbTexture_, GL_LINEAR);
    rgbFilter_ = GL_LINEAR;
    glGenFramebuffers(1, &rgbFramebuffer_);
    // Luma rows are width bytes long, chroma rows width / 2 pairs: not padded to 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A new context (the view moved to another window) has empty textures: the last picture goes
    // up again.
    std::lock_guard<std::mutex> frame(frameMutex_);
    textureWidth_ = textureHeight_ = 0;
    pictureChanged_ = hasPicture_;
}

void RenderView::resizeGL(int w, int h) {
    viewWidth_ = w;
    viewHeight_ = h;
    glViewport(0, 0, w, h > 0 ? h : 1);
    // A resize brings a new framebuffer without the bars: the next paint clears them.
    drawnHalfWidth_ = drawnHalfHeight_ = -1.0f;
}

void RenderView::paintGL() {
    std::lock_guard<std::mutex> frame(frameMutex_);
    if (hasPicture_ && pictureChanged_) convertPicture();
    pictureChanged_ = false;

    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(0, 0, viewWidth_, viewHeight_ > 0 ? viewHeight_ : 1);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (!hasPicture_) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }

    // Mode 1 fills the whole view, whatever the picture's shape.
    float aspect = pictureAspect_;
    switch (aspectMode_) {
    case 2: aspect = 2.3333333f; break;
    case 3: aspect = 1.7777778f; break;
    case 4: aspect = 1.3333334f; break;
    default: break;
    }
    GLfloat sx = 1.0f, sy = 1.0f;
    if (aspectMode_ != 1) fit(aspect, viewWidth_, viewHeight_, &sx, &sy);
    // The framebuffer keeps the last drawing, and every paint covers the picture's rectangle: only
    // bars left by another rectangle or a new framebuffer need the black. No depth test runs, so the
    // depth buffer is left alone.
    const bool newRectangle = sx != drawnHalfWidth_ || sy != drawnHalfHeight_;
    if (newRectangle && !(sx >= 1.0f && sy >= 1.0f)) glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    if (newRectangle) {
        const GLfloat vertices[16] = {-sx, -sy, 0, 1, sx, -sy, 1, 1, -sx, sy, 0, 0, sx, sy, 1, 0};
        glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        drawnHalfWidth_ = sx;
        drawnHalfHeight_ = sy;
    }
    glUseProgram(scaleProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, rgbTexture_);
    // A picture drawn at its own size on whole pixels takes each texel whole: nearest gives the
    // same pixels with less work.
    const bool oneToOne = std::lround(sx * viewWidth_) == pictureWidth_ && std::lround(sy * viewHeight_) == pictureHeight_ &&
                          (viewWidth_ - pictureWidth_) % 2 == 0 && (viewHeight_ - pictureHeight_) % 2 == 0;
    const GLint filter = oneToOne ? GL_NEAREST : GL_LINEAR;
    if (filter != rgbFilter_) {
        setFilter(filter);
        rgbFilter_ = filter;
    }
    glUniform1i(textureUniformRgb_, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The new picture's luma plane and chroma pairs go up as textures and are converted to RGB once, at
// the picture's own size; resizes and aspect modes only scale the result. The caller holds the frame
// mutex.
void RenderView::convertPicture() {
    // FrameCallback keeps only pictures whose planes lie in the buffer.
    const int width = pictureWidth_;
    const int height = pictureHeight_;
    const qint64 luma = static_cast<qint64>(width) * height;
    const bool resized = width != textureWidth_ || height != textureHeight_;
    textureWidth_ = width;
    textureHeight_ = height;
    if (resized) {
        glBindTexture(GL_TEXTURE_2D, rgbTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, rgbFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rgbTexture_, 0);
    }
    glUseProgram(program_);
    uploadPlane(GL_TEXTURE0, textures_[0], GL_RED, width, height, resized, pictureBuffer_);
    glUniform1i(textureUniformY_, 0);
    uploadPlane(GL_TEXTURE1, textures_[1], GL_RG, width / 2, height / 2, resized, pictureBuffer_ + luma);
    glUniform1i(textureUniformChroma_, 1);
    glUniformMatrix3fv(colourMatrixUniform_, 1, GL_FALSE, height > kStandardDefinitionLines ? kBt709 : kBt601);

    glBindFramebuffer(GL_FRAMEBUFFER, rgbFramebuffer_);
    glViewport(0, 0, width, height);
    glBindVertexArray(conversionArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

GLuint RenderView::prepareShaderProgram() { return buildProgram(kVertexShader, kFragmentShader); }
