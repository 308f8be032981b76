// The widget kit: marquee, slider press and keys, the slider style read from a painted image, the
// SVG widget's cache and gloss, the resize signals, the elided label and the CI menu list.

#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>

#include "ComponentPart.h"
#include "zeb_uitest.h"
#include "settings.h"
#include "zebplayermanager.h"

namespace {

// The slider style with fixed groove and handle rectangles, so the painted rectangles are known.
class FixedRectStyle : public ZebStyle {
public:
    QRect groove;
    QRect handle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override {
        // Both rectangles stay null until a test sets them. Other sub-controls, and other complex
        // controls, still come from ZebStyle.
        if (control == CC_Slider && sub == SC_SliderGroove) return groove;
        if (control == CC_Slider && sub == SC_SliderHandle) return handle;
        return ZebStyle::subControlRect(control, option, sub, widget);
    }
};

// Counts the key presses that reach it.
class KeyCountingWidget : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

QImage transparentImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The bounding box of the pixels of `image` equal to `colour`.
QRect boxOf(const QImage &image, QRgb colour) {
    // Starts null, and uniting with a null rectangle gives the other one, so an image without the
    // colour yields QRect(); the row "handle at 200" relies on it for red.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

// pixel() gives the colour unpremultiplied and with its alpha, so qRgb() counts opaque pixels and
// qRgba(0, 0, 0, 1) is a colour of its own.
int pixelCount(const QImage &image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

// Sends one press without a release. QTest::mousePress takes whole pixels; this one keeps
// fractions, such as the 104.5 in sliderPress_data.
void press(QWidget *widget, Qt::MouseButton button, QPointF pos) {
    QMouseEvent event(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos.toPoint()), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Partly transparent shapes, since opaque ones would look nearly the same however often they were
// painted over each other.
const char kHalfTransparentSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
    "<circle cx='32' cy='32' r='27.3' fill='#3080ff' fill-opacity='0.4'/>"
    "<path d='M5 60 L33 3 L59 59 Z' fill='none' stroke='#ff2000' stroke-opacity='0.5' stroke-width='1.7'/>"
    "</svg>";

}  // namespace

// Calls the widgets' methods and sends them events by hand, so the cases depend neither on running
// timers nor on a shown window; menuListRightClick is the exception and uses both.
class TestComponentPart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void marqueeStartRule_data();
    void marqueeStartRule();
    void marqueeWrapsInMode0();
    void marqueeRestsInMode1();
    void marqueeStopAndHover();
    void marqueeTextChangesWhileRunning();
    void clearWhileScrolling();

    void sliderPress_data();
    void sliderPress();
    void sliderPressIgnored();
    void sliderKeysStayInside();

    void styleRectangles_data();
    void styleRectangles();
    void styleDrawsOnlySliders();

    void svgCachedPaintIsStable();
    void svgGloss_data();
    void svgGloss();

    void resizeSignals();
    void elidedLabel();
    void elidedLabelShowsMarkupAsText_data();
    void elidedLabelShowsMarkupAsText();
    void logoAndButtonSignals();

    void menuListRows();
    void menuListRightClick();
};

void TestComponentPart::initTestCase() {
    // The style reads the volume band from the skin of this test's own bundle tree.
    ZebPlayerManager::GetInstance()->Init();
    const QString relative = QStringLiteral("image/SimpleInfo/volume-black.png");
    const QString skin = ZebPlayerManager::GetInstance()->GetSkinPath();
    QDir().mkpath(skin + QStringLiteral("image/SimpleInfo"));
    // QFile::copy neither replaces a file nor creates folders, so the old copy goes and the path
    // is made first. The skin path is asked for after Init().
    QFile::remove(skin + relative);
    QVERIFY(QFile::copy(QStringLiteral(ZEB_BUNDLE_DIR "/Contents/Resources/skin/") + relative, skin + relative));
}

void TestComponentPart::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestComponentPart::marqueeStartRule_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthDelta");  // label width minus text width
    QTest::addColumn<bool>("scrolls");
    // The rows sit around the limits. Modes 0 and 1 scroll when the text is at least one pixel
    // wider than the label; mode 2 scrolls even with 50 pixels to spare. Two characters stay
    // still, even in a label 10 pixels too narrow.
    QTest::newRow("two characters, mode 0, narrow") << 0 << QStringLiteral("WW") << -10 << false;
    QTest::newRow("two characters, mode 2") << 2 << QStringLiteral("WW") << 50 << false;
    QTest::newRow("three characters, mode 2, fits") << 2 << QStringLiteral("abc") << 50 << true;
    QTest::newRow("mode 0, exactly as wide") << 0 << QStringLiteral("a long programme title") << 0 << false;
    QTest::newRow("mode 0, one pixel wider") << 0 << QStringLiteral("a long programme title") << -1 << true;
    QTest::newRow("mode 1, exactly as wide") << 1 << QStringLiteral("a long programme title") << 0 << false;
    QTest::newRow("mode 1, one pixel wider") << 1 << QStringLiteral("a long programme title") << -1 << true;
}

void TestComponentPart::marqueeStartRule() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, widthDelta);
    QFETCH(bool, scrolls);
    ZebLabel label;
    label.SetSorllMode(mode);
    label.SetLabelText(text);
    // Taken from the label's own font, so the one-pixel rows hold whatever the font is. A text 130
    // wide with a delta of -1 gives a label of 129.
    label.resize(label.fontMetrics().boundingRect(text).width() + widthDelta, 20);
    label.StartSorll();
    QCOMPARE(label.m_timer->isActive(), scrolls);
    QCOMPARE(label.m_scrollText.isEmpty(), !scrolls);
    // While it scrolls, the QLabel text is a single space and the words live in m_scrollText;
    // GetLabelText() gives them back in both states.
    QCOMPARE(label.text(), scrolls ? QStringLiteral(" ") : text);
    QCOMPARE(label.GetLabelText(), text);
    if (scrolls) {
        QCOMPARE(label.m_offset, 0);
        QCOMPARE(label.m_timer->interval(), 30);
        QVERIFY(!label.m_timer->isSingleShot());
    }
}

void TestComponentPart::marqueeWrapsInMode0() {
    ZebLabel label;
    const QString text = QStringLiteral("scrolling past the edge");
    label.SetLabelText(text);
    const int textWidth = label.fontMetrics().boundingRect(text).width();
    label.resize(textWidth - 1, 20);
    label.StartSorll();
    QCOMPARE(label.m_textWidth, textWidth);
    int expected = 0;
    // Follows the same rule beside the label. With a text 100 wide in a label of 99, 51 ticks lead
    // from 0 to -102, since at -100 the text is not yet past its width, and the next tick sets 99.
    // The limit of 1000 ticks keeps a marquee that does not wrap from looping for ever; it ends in
    // QFAIL.
    for (int tick = 0; tick < 1000; ++tick) {
        // No event loop runs here, so the timer does not tick in between and the offset moves by
        // these calls alone.
        label.UpdateIndex();
        if (expected < 0 && -expected > textWidth) {
            expected = label.width();
            QCOMPARE(label.m_offset, expected);
            return;
        }
        expected -= 2;
        QCOMPARE(label.m_offset, expected);
    }
    QFAIL("the text never re-entered from the right");
}

void TestComponentPart::marqueeRestsInMode1() {
    ZebLabel label;
    label.SetSorllMode(1);
    const QString text = QStringLiteral("resting at its end");
    label.SetLabelText(text);
    const int textWidth = label.fontMetrics().boundingRect(text).width();
    // Seven pixels short, an odd number against steps of 2: after -2, -4 and -6 the end still
    // sticks out, and -8 is the first offset that fits. The ticks left of the 50 show that it
    // stays there.
    label.resize(textWidth - 7, 20);
    label.StartSorll();
    for (int tick = 0; tick < 50; ++tick) label.UpdateIndex();
    // The first offset at which the end of the text is inside the label.
    QCOMPARE(label.m_offset, -8);
    QVERIFY(label.m_offset + textWidth <= label.width());
    QVERIFY(label.m_timer->isActive());
    label.StopSorll();
    QVERIFY(!label.m_timer->isActive());
}

void TestComponentPart::marqueeStopAndHover() {
    ZebLabel label;
    const QString text = QStringLiteral("a text wider than the label");
    label.resize(20, 20);
    label.SetLabelText(text);

    // Idle: stop only sets the displayed text again.
    label.setText(QStringLiteral("other"));
    label.StopSorll();
    QCOMPARE(label.text(), text);

    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &enter);
    QVERIFY(!label.m_timer->isActive());

    label.SetHoverSorll(true);
    QCoreApplication::sendEvent(&label, &enter);
    QVERIFY(label.m_timer->isActive());
    QCOMPARE(label.text(), QStringLiteral(" "));
    QCoreApplication::sendEvent(&label, &leave);
    QVERIFY(!label.m_timer->isActive());
    QVERIFY(label.m_scrollText.isEmpty());
    QCOMPARE(label.text(), text);
}

void TestComponentPart::marqueeTextChangesWhileRunning() {
    ZebLabel label;
    label.resize(20, 20);
    label.SetLabelText(QStringLiteral("first long text"));
    label.StartSorll();
    // One tick takes the offset off 0, so that below a kept offset (-2) can be told from a fresh
    // start (0).
    label.UpdateIndex();
    QCOMPARE(label.m_offset, -2);

    // Too short to start: the running marquee keeps its text and offset.
    label.SetLabelText(QStringLiteral("ab"));
    QCOMPARE(label.GetLabelText(), QStringLiteral("ab"));
    // The stored text and the scrolling one part here: GetLabelText() gives the new text while the
    // old one goes on moving.
    QCOMPARE(label.m_scrollText, QStringLiteral("first long text"));
    QCOMPARE(label.m_offset, -2);

    label.SetLabelText(QStringLiteral("second long text"));
    QCOMPARE(label.m_scrollText, QStringLiteral("second long text"));
    QCOMPARE(label.m_offset, 0);
    QCOMPARE(label.text(), QStringLiteral(" "));
}

void TestComponentPart::clearWhileScrolling() {
    ZebLabel label;
    label.resize(20, 20);
    label.SetLabelText(QStringLiteral("long scrolling text"));
    label.StartSorll();
    label.ClearLabelText();
    QVERIFY(label.GetLabelText().isEmpty());
    QVERIFY(label.text().isEmpty());
    // Clearing empties both texts but not m_scrollText, and a tick afterwards still moves the
    // offset from 0 to -2.
    QCOMPARE(label.m_scrollText, QStringLiteral("long scrolling text"));
    label.UpdateIndex();
    QCOMPARE(label.m_offset, -2);
}

void TestComponentPart::sliderPress_data() {
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("value");
    // The rows fit (200 - y) * 100 / 190, a travel 10 pixels shorter than the slider's 200, cut to
    // a whole number: 105 gives 95 * 100 / 190 = 50, and 11 gives 99.47 and so 99. 5 gives 102.6
    // and 210 gives -5.3, which are brought to 100 and 0.
    QTest::newRow("middle") << 105.0 << 50;
    QTest::newRow("bottom") << 200.0 << 0;
    QTest::newRow("truncated 99.47") << 11.0 << 99;
    QTest::newRow("rounded half away") << 104.5 << 50;
    QTest::newRow("top margin clamps to max") << 5.0 << 100;
    QTest::newRow("below clamps to min") << 210.0 << 0;
}

void TestComponentPart::sliderPress() {
    QFETCH(double, y);
    QFETCH(int, value);
    ZebSlider slider;
    slider.setOrientation(Qt::Vertical);
    slider.setRange(0, 100);
    slider.setValue(33);
    slider.resize(20, 200);
    QSignalSpy pressed(&slider, &ZebSlider::MousePressSig);
    press(&slider, Qt::LeftButton, QPointF(5, y));
    QCOMPARE(slider.value(), value);
    QCOMPARE(pressed.count(), 1);
    QVERIFY(!slider.isSliderDown());
}

void TestComponentPart::sliderPressIgnored() {
    ZebSlider slider;
    slider.setRange(0, 100);
    slider.setValue(33);
    slider.resize(20, 200);
    QSignalSpy pressed(&slider, &ZebSlider::MousePressSig);
    press(&slider, Qt::RightButton, QPointF(5, 105));
    // Qt drops mouse presses for a disabled widget; it is enabled again so that the heights below
    // are tried on their own.
    slider.setEnabled(false);
    press(&slider, Qt::LeftButton, QPointF(5, 105));
    slider.setEnabled(true);
    // By the mapping of sliderPress_data these heights leave a travel of 0 and -7, nothing to
    // divide by, so the press must change nothing and send no signal.
    for (int height : {10, 3}) {
        slider.resize(20, height);
        press(&slider, Qt::LeftButton, QPointF(5, 1));
    }
    QCOMPARE(slider.value(), 33);
    QCOMPARE(pressed.count(), 0);
}

void TestComponentPart::sliderKeysStayInside() {
    KeyCountingWidget parent;
    auto *slider = new ZebSlider(&parent);
    slider->setOrientation(Qt::Vertical);
    slider->setRange(0, 100);
    slider->setValue(50);
    // A plain QSlider would act on these keys. Here the slider neither moves nor lets them
    // through: an ignored key event would go on to the parent and be counted.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_Home}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &event);
    }
    QCOMPARE(slider->value(), 50);
    QCOMPARE(parent.keys, 0);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &up);
    QCOMPARE(slider->value(), 51);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &down);
    QCOMPARE(slider->value(), 50);
}

void TestComponentPart::styleRectangles_data() {
    QTest::addColumn<QRect>("handle");
    QTest::addColumn<QRect>("red");
    // The column is 10 wide in the middle of 94, hence x = (94 - 10) / 2 = 42, and runs from y =
    // 20 to 220. Red starts at the lower edge of the handle: 80 + 20 = 100 leaves 120 rows, 190 +
    // 20 = 210 leaves 10, and 200 + 20 = 220 leaves none.
    QTest::newRow("handle at 80") << QRect(0, 80, 94, 20) << QRect(42, 100, 10, 120);
    QTest::newRow("handle at 190") << QRect(0, 190, 94, 20) << QRect(42, 210, 10, 10);
    QTest::newRow("handle at 200") << QRect(0, 200, 94, 20) << QRect();
}

void TestComponentPart::styleRectangles() {
    QFETCH(QRect, handle);
    QFETCH(QRect, red);
    const int pixH = QImage(ZebPlayerManager::GetInstance()->GetSkinPath() +
                            QStringLiteral("image/SimpleInfo/volume-black.png"))
                         .height();
    FixedRectStyle style;
    style.groove = QRect(0, 0, 94, 200);
    style.handle = handle;
    QStyleOptionSlider option;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QImage image = transparentImage(100, 260);
    {
        QPainter painter(&image);
        painter.setPen(Qt::green);
        style.drawComplexControl(QStyle::CC_Slider, &option, &painter);
        // The painter state comes back: the pen set before is still there.
        QCOMPARE(painter.pen().color(), QColor(Qt::green));
    }
    QCOMPARE(boxOf(image, qRgb(0xCA, 0xCE, 0xD9)) | boxOf(image, qRgb(0xC7, 0x12, 0x22)), QRect(42, 20, 10, 200) | red);
    QCOMPARE(boxOf(image, qRgb(0xC7, 0x12, 0x22)), red.intersected(QRect(0, 0, 100, 260)));
    // A bounding box does not show holes, so the pixels are counted too: 10 * 200 = 2000 for grey
    // and red together. In the three rows red does not reach below y = 220, so the part added for
    // it is 0.
    QCOMPARE(pixelCount(image, qRgb(0xCA, 0xCE, 0xD9)) + pixelCount(image, qRgb(0xC7, 0x12, 0x22)),
             2000 + red.intersected(QRect(0, 220, 100, 40)).width() * red.intersected(QRect(0, 220, 100, 40)).height());
    // The black band: alpha 1, outside the columns, pixH rows from y = 20.
    QVERIFY(pixH > 0);
    QCOMPARE(boxOf(image, qRgba(0, 0, 0, 1)), QRect(0, 20, 94, pixH));

    // Without the groove in the active sub-controls nothing is painted.
    QImage untouched = transparentImage(100, 260);
    option.subControls = QStyle::SC_SliderHandle;
    {
        QPainter painter(&untouched);
        style.drawComplexControl(QStyle::CC_Slider, &option, &painter);
    }
    QCOMPARE(untouched, transparentImage(100, 260));
}

void TestComponentPart::styleDrawsOnlySliders() {
    ZebStyle style;
    QImage image = transparentImage(120, 40);
    QStyleOptionSlider scrollBar;
    scrollBar.rect = QRect(0, 0, 120, 20);
    scrollBar.subControls = QStyle::SC_All;
    QStyleOptionComboBox combo;
    combo.rect = QRect(0, 0, 120, 30);
    combo.subControls = QStyle::SC_All;
    QStyleOptionComplex notASlider;
    notASlider.rect = QRect(0, 0, 120, 30);
    notASlider.subControls = QStyle::SC_All;
    {
        QPainter painter(&image);
        style.drawComplexControl(QStyle::CC_ScrollBar, &scrollBar, &painter);
        style.drawComplexControl(QStyle::CC_ComboBox, &combo, &painter);
        // A slider control with an option that is no QStyleOptionSlider: the style must look at
        // the option's type and paint nothing rather than read slider fields that are not there.
        style.drawComplexControl(QStyle::CC_Slider, &notASlider, &painter);
    }
    QCOMPARE(image, transparentImage(120, 40));
}

void TestComponentPart::svgCachedPaintIsStable() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("half.svg"));
    QVERIFY(zeb::uitest::writeFile(file, kHalfTransparentSvg));
    SvgRenderWidget widget;
    widget.LoadSvg(file);
    widget.resize(64, 64);
    const auto paint = [&widget] {
        QImage image = transparentImage(64, 64);
        // Without flags render() leaves out the window background and the children, so the image
        // holds the widget's own painting on transparent ground.
        widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const QImage once = paint();
    // At least one pixel must be painted; two blank images would be equal as well.
    QVERIFY(pixelCount(once, qRgba(0, 0, 0, 0)) < 64 * 64);
    QImage tenth;
    // If each paint were laid over the last inside the cache, the circle's opacity of 0.4 would
    // grow to 1 - 0.6 * 0.6 = 0.64 on the second and nearly 1 by the tenth.
    for (int i = 0; i < 9; ++i) tenth = paint();
    QCOMPARE(tenth, once);
}

void TestComponentPart::svgGloss_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QRectF>("ellipse");
    // The radius is half the height, and the ellipse starts half a height above the centre:
    // -6.312769 - 50 = -56.312769.
    QTest::newRow("200 x 100") << 200 << 100 << QPointF(100, -6.312769) << 50.0
                               << QRectF(0, -56.312769, 200, 100);
    // Odd sizes show where halves are cut: centre x is 201 / 2 = 100 and the ellipse 2 * 100 by 2
    // * 50, while the radius keeps 50.5. The centre's y scales with h: 101 * -0.06312769.
    QTest::newRow("201 x 101") << 201 << 101 << QPointF(100, -6.37589669) << 50.5
                               << QRectF(0, -56.37589669, 200, 100);
}

void TestComponentPart::svgGloss() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(QRectF, ellipse);
    const QRadialGradient gradient = SvgRenderWidget::GlossGradient(w, h);
    QCOMPARE(gradient.center(), centre);
    QCOMPARE(gradient.radius(), radius);
    QCOMPARE(gradient.stops().size(), 2);
    QCOMPARE(gradient.stops().at(0), QGradientStop(0.0, QColor(255, 255, 255, 102)));
    QCOMPARE(gradient.stops().at(1), QGradientStop(1.0, QColor(255, 255, 255, 0)));
    QCOMPARE(SvgRenderWidget::GlossRect(w, h), ellipse);

    // Painted without an SVG: only the gloss, white and brightest near the top centre.
    SvgRenderWidget widget;
    widget.SetGlossEnabled(true);
    widget.resize(w, h);
    QImage image = transparentImage(w, h);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor top = image.pixelColor(w / 2, 0);
    // The pixel lies about 6.8 below the centre of a gradient with a radius near 50, so the alpha
    // is near 102 * (1 - 6.8 / 50) = 88; the bounds leave room for rounding.
    QVERIFY2(top.alpha() > 80 && top.alpha() <= 102, qPrintable(QString::number(top.alpha())));
    // The bottom row and the corner are farther from the centre than the radius, where the alpha
    // has fallen to 0.
    QCOMPARE(image.pixelColor(w / 2, h - 1).alpha(), 0);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

void TestComponentPart::resizeSignals() {
    DProgressBar bar;
    QSignalSpy radius(&bar, &DProgressBar::RadiusChange);
    QResizeEvent resize(QSize(100, 25), QSize(100, 10));
    QCoreApplication::sendEvent(&bar, &resize);
    QCOMPARE(radius.count(), 1);
    // Half of the 25 in the event, cut to 12. The bar itself is not resized, so the number comes
    // from the event.
    QCOMPARE(radius.at(0).at(0).toInt(), 12);

    DListWidget list;
    QSignalSpy size(&list, &DListWidget::SizeChange);
    // A scroll area gets its resize events through its viewport.
    QCoreApplication::sendEvent(list.viewport(), &resize);
    QCOMPARE(size.count(), 1);
}

void TestComponentPart::elidedLabel() {
    DElideLabel label;
    label.resize(60, 20);
    const QString wide = QStringLiteral("a text far too wide for sixty pixels");
    label.SetElideText(wide);
    QCOMPARE(label.GetElideText(), wide);
    QVERIFY(label.text().isEmpty());
    // Eliding is put off until the label is painted, and grab() forces a paint without showing it.
    // Before that text() is still empty.
    label.grab();
    const QString elided = label.fontMetrics().elidedText(wide, Qt::ElideRight, 60);
    QVERIFY(elided.endsWith(QChar(0x2026)));
    QCOMPARE(label.text(), elided);

    label.SetElideText(QStringLiteral("fits"));
    label.grab();
    QCOMPARE(label.text(), QStringLiteral("fits"));
}

// The label shows channel list names, which come from the names file and the user's typing.
void TestComponentPart::elidedLabelShowsMarkupAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("bold") << QStringLiteral("<b>Sport</b>");
    QTest::newRow("line break") << QStringLiteral("News<br>Regional");
    QTest::newRow("picture") << QStringLiteral("<img src=\"/etc/hostname\" width=30 height=30>");
    QTest::newRow("entity") << QStringLiteral("<i>Kids</i> &amp; Family");
}

void TestComponentPart::elidedLabelShowsMarkupAsText() {
    QFETCH(QString, name);
    DElideLabel label;
    // Wide enough for the characters as typed, so no name is shortened and text() can be compared
    // whole.
    label.resize(label.fontMetrics().horizontalAdvance(name) + 20, 40);
    label.SetElideText(name);
    label.grab();
    QCOMPARE(label.text(), name);
    // Laid out as the characters typed, not as the markup they spell.
    QVERIFY(label.sizeHint().width() >= label.fontMetrics().horizontalAdvance(name));
    // A label that detects the format by itself would take the first name for markup and lay out
    // the five letters of Sport instead of its twelve characters.
    QCOMPARE(label.textFormat(), Qt::PlainText);
}

void TestComponentPart::logoAndButtonSignals() {
    MediaInfoLogo logo;
    QSignalSpy clicked(&logo, &MediaInfoLogo::clicked);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 500), button, Qt::NoButton, Qt::NoModifier);
        // A release without a press before it is enough for clicked, but only with the left
        // button, so the two releases count once.
        QCoreApplication::sendEvent(&logo, &release);
    }
    QCOMPARE(clicked.count(), 1);

    ZebPushButton button;
    QSignalSpy enter(&button, &ZebPushButton::HoverEnterSignal);
    QSignalSpy leave(&button, &ZebPushButton::HoverLeaveSignal);
    QSignalSpy focusIn(&button, &ZebPushButton::FoucusInSignal);
    QSignalSpy focusOut(&button, &ZebPushButton::FoucusOutSignal);
    QEvent enterEvent(QEvent::Enter);
    QEvent leaveEvent(QEvent::Leave);
    QFocusEvent in(QEvent::FocusIn);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&button, &enterEvent);
    QCoreApplication::sendEvent(&button, &leaveEvent);
    QCoreApplication::sendEvent(&button, &in);
    QCoreApplication::sendEvent(&button, &out);
    QCOMPARE(enter.count() + leave.count() + focusIn.count() + focusOut.count(), 4);
    QCOMPARE(enter.count(), 1);
    QCOMPARE(focusOut.count(), 1);

    ZebComboBox combo;
    combo.addItem(QStringLiteral("one"));
    auto *popup = qobject_cast<QListWidget *>(combo.view());
    QVERIFY(popup);
    QCOMPARE(popup->window()->parentWidget(), &combo);
    QCOMPARE(popup->focusPolicy(), Qt::NoFocus);
    QCOMPARE(popup->count(), 1);
    QCOMPARE(popup->item(0)->text(), QStringLiteral("one"));
}

void TestComponentPart::menuListRows() {
    CiMenuList list;
    QCOMPARE(list.styleSheet(), QStringLiteral("background-color:transparent"));
    list.ClearItems();
    for (const char *text : {"a", "b", "c"}) list.AddItem(QLatin1String(text));
    // 3 is one past the last row, 5 further out and -1 before the first: each is ignored and the
    // three rows stay.
    for (int row : {3, 5, -1}) list.RemoveItem(row);
    QCOMPARE(list.count(), 3);
    list.RemoveItem(1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.item(1)->text(), QStringLiteral("c"));

    QSignalSpy clicked(&list, &CiMenuList::MenuItemClickedSig);
    QSignalSpy doubleClicked(&list, &CiMenuList::MenuItemDoubleClickedSig);
    // Raises Qt's own item signals directly; what is checked is the step from item to row number,
    // 1 for the second item and 0 for the first.
    emit list.itemClicked(list.item(1));
    emit list.itemDoubleClicked(list.item(0));
    QCOMPARE(clicked.takeFirst().at(0).toInt(), 1);
    QCOMPARE(doubleClicked.takeFirst().at(0).toInt(), 0);

    list.ClearItems();
    QCOMPARE(list.count(), 0);
}

void TestComponentPart::menuListRightClick() {
    CiMenuList list;
    list.resize(300, 200);
    list.show();
    for (const char *text : {"first", "second", "third"}) list.AddItem(QLatin1String(text));
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *menu = list.findChild<QMenu *>(QStringLiteral("MoutseRightButtonMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->property("CiMenuListMenu").toString(), QStringLiteral("CiMenuListRightMenu"));

    const auto rightClick = [&list](const QPoint &pos) {
        // Positions are those of the viewport, which gets a scroll area's context menu events and
        // is also what visualItemRect() counts in.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list.viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(list.viewport(), &event);
    };
    const QPoint onSecond = list.visualItemRect(list.item(1)).center();

    // Off: no menu opens.
    bool opened = false;
    // An open menu runs its own event loop and blocks rightClick() until it closes, so the look at
    // it is queued beforehand. Without a menu nothing runs the timer, hence the processEvents()
    // below.
    QTimer::singleShot(0, menu, [&] {
        opened = menu->isVisible();
        menu->close();
    });
    rightClick(onSecond);
    QApplication::processEvents();
    QVERIFY(!opened);
    QVERIFY(menu->actions().isEmpty());

    list.SetRightButtonMenuEnable(true);
    QSignalSpy deleted(&list, &CiMenuList::MouseRightButtonDeleteSig);
    QSignalSpy deletedAll(&list, &CiMenuList::MouseRightButtonDeleteAllSig);
    QStringList texts;
    QTimer::singleShot(0, menu, [&] {
        for (QAction *action : menu->actions()) texts << action->text();
        menu->actions().first()->trigger();
        menu->close();
    });
    rightClick(onSecond);
    QCOMPARE(texts, (QStringList{QStringLiteral("Delete"), QStringLiteral("Delete all")}));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), 1);

    // On empty space the menu keeps both actions; the row sent is -1.
    QTimer::singleShot(0, menu, [&] {
        menu->actions().last()->trigger();
        menu->close();
    });
    rightClick(QPoint(150, 190));
    // Still two after a second opening: the actions are not added again.
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(deletedAll.count(), 1);
    QCOMPARE(deletedAll.at(0).at(0).toInt(), -1);
}

ZEB_QTEST_MAIN(TestComponentPart)
#include "tst_componentpart.moc"
