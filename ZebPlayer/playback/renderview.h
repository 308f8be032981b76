#pragma once
// The television picture: the playback engine hands every decoded I420 picture to FrameCallback on
// its own threads, which copies it into the view's one buffer, the U and V planes interleaved as
// pairs; a 41 ms timer repaints when a new picture or another aspect mode waits (a resize repaints
// by itself, and the overlays above are composed over the last drawing). After about a second with
// nothing to draw the timer stops, so an idle window does not wake; the next picture or mode starts
// it again with a tick at once, which draws them. A new picture's luma plane and chroma pairs go up
// as two textures that a shader converts to RGB once, at the picture's own size; every repaint
// scales that RGB picture into the view in the aspect mode. Nothing is drawn while nothing changed.

#include <QOpenGLWidget>
#include <QString>

#include <mutex>

#include "ks_types.h"

class QTimer;

class RenderView : public QOpenGLWidget {
    Q_OBJECT

public:
    // One 1920x1088 I420 picture and 1 KiB.
    static constexpr qint64 kPictureBufferBytes = 3134464;

    explicit RenderView(QWidget *parent);
    ~RenderView() override;

    // 0 the picture's own aspect, 1 fill the view, 2 21:9, 3 16:9, 4 4:3; any other value as 0.
    // Takes effect at the next timed repaint.
    void SetAspectRatioMode(int mode);

    // The engine's picture hand-over (MC_Codec_RenderCallback_t): contiguous I420 of width x height,
    // valid during the call; aspect is the display width over height. Any thread.
    static void FrameCallback(u8 *picture, int width, int height, void *view, float aspect);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    GLuint prepareShaderProgram();

private:
    void convertPicture();

    // The timer's tick: a repaint when something waits to be drawn; after about a second of ticks
    // without, it stops the timer.
    void repaintIfWanted();
    // Marks a repaint wanted and starts the stopped timer. The caller holds the frame mutex.
    void wantRepaint();

    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLint textureUniformY_ = 0;
    GLint textureUniformChroma_ = 0;
    GLint colourMatrixUniform_ = 0;
    GLuint vertexBuffer_ = 0;
    // The conversion's fixed corners, apart from the view's.
    GLuint conversionArray_ = 0;
    GLuint conversionBuffer_ = 0;
    // The rectangle the view's corners hold now, as half-extents; -1 before any and after a resize
    // (the new framebuffer needs its bars cleared).
    GLfloat drawnHalfWidth_ = -1.0f;
    GLfloat drawnHalfHeight_ = -1.0f;
    GLuint textures_[2] = {0, 0};  // luma, chroma pairs
    int textureWidth_ = 0;  // the size the textures' storage was made for
    int textureHeight_ = 0;
    // The picture converted to RGB at its own size, and the scaling draw's program.
    GLuint rgbTexture_ = 0;
    GLuint rgbFramebuffer_ = 0;
    GLuint scaleProgram_ = 0;
    GLint textureUniformRgb_ = 0;
    GLint rgbFilter_ = 0;  // the RGB texture's sampling: linear, or nearest when drawn 1:1

    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    float pictureAspect_ = 0.0f;
    int aspectMode_ = 0;
    u8 *pictureBuffer_ = nullptr;
    QTimer *repaintTimer_ = nullptr;
    bool hasPicture_ = false;
    bool pictureChanged_ = false;  // handed over since the last conversion
    bool repaintWanted_ = false;  // a picture or an aspect mode not drawn yet
    bool timerStopped_ = false;  // stopped by its tick; the next wantRepaint starts it
    int quietTicks_ = 0;  // ticks in a row with nothing to draw
    // Guards the picture members; a std::mutex, which ThreadSanitizer sees (Debian's Qt is not
    // instrumented).
    std::mutex frameMutex_;
    QString osVersion_;
};
