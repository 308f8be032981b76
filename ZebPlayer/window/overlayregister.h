#pragma once
// The main window's register of its child views: a row per view says where the view sits, whether
// it covers the picture and how its keys and mouse reach the window. The window's layout on a
// resize, its event filter, the cursor hiding, the no-signal decision and "hide all children" loop
// over the rows, so a new view is one registration. Main thread only; no lock.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

enum class OverlayPlace {
    Form,        // a part of the window's own form: never laid out, only its input forwarded
    Floating,    // placed by its show slot; a resize leaves it where it is
    FillWindow,  // the window's size at (0, 0) of its parent
    FillVideo,   // the video area's size at (0, 0)
    LeftEdge,    // the window's height at the left edge, its own width
    RightEdge,   // the window's height at the right edge, its own width
    Centred,     // its own size, centred in the window
    Custom,      // its own rule (OverlayHooks::layout)
};

enum OverlayTrait : unsigned {
    // No floating control (volume, channels tab, programme bar) comes up over it from the pointer
    // zones.
    CoversPicture = 1u << 0,
    // The window's arrow keys (channel change, volume) do nothing while it shows.
    TakesArrowKeys = 1u << 1,
    // Its key presses and releases reach the window's key handler.
    ForwardsKeys = 1u << 2,
    // Its pointer moves reach the window's hover zones.
    ForwardsMouseMove = 1u << 3,
    // Its button presses and releases reach the window's click handling.
    ForwardsMouseButtons = 1u << 4,
    // The pointer is not hidden in full screen while it shows.
    KeepsCursor = 1u << 5,
    // The no-signal notice stays away while it shows.
    HidesNoSignal = 1u << 6,
    // "Hide all children" (a click on the picture) hides it.
    HidesWithChildren = 1u << 7,
    // A dialog that blocks the window, which then sees no pointer move: a hidden pointer comes back
    // when it shows.
    ShowsCursor = 1u << 8,
};

struct OverlayHooks {
    // The resize order: rows with a lower step are laid out first (a layout may read another
    // view's geometry); equal steps keep the order of registration.
    static constexpr int kDefaultStep = 100;
    // The Custom place: sizes and moves the view for a window of w x h.
    std::function<void(QWidget *view, int w, int h)> layout;
    // Whether the view counts as shown, where that differs from its own visibility.
    std::function<bool()> shown;
    // How "hide all children" hides it (its hide slot); unset: hide().
    std::function<void()> hide;
    // A mouse release on the view itself.
    std::function<void()> mouseRelease;
    int layoutStep = kDefaultStep;
};

class OverlayRegister {
public:
    explicit OverlayRegister(QWidget *window);

    // The area the FillVideo place fills.
    void SetVideoArea(QWidget *videoArea) { m_videoArea = videoArea; }

    void Add(QWidget *view, OverlayPlace place, unsigned traits, OverlayHooks hooks = {});

    // Shown: its show slot showed it (its own visibility, not its parent's), or its hook says so.
    bool IsShown(const QWidget *view) const;
    // Whether any shown view has every one of the traits.
    bool AnyShown(unsigned traits) const;

    // Sizes and places the shown views for a window of w x h.
    void LayOut(int w, int h) const;
    // "Hide all children": each view with HidesWithChildren, in the order of registration.
    void HideChildren() const;
    // Closes every registered view but the form's own parts.
    void CloseViews() const;
    // The traits of a registered view; 0 for any other object.
    unsigned Traits(const QObject *view) const;
    // Runs the release hook of a registered view.
    void Released(const QObject *view) const;

private:
    struct Row {
        QPointer<QWidget> view;
        OverlayPlace place;
        unsigned traits;
        OverlayHooks hooks;
    };
    bool RowShown(const Row &row) const;
    const Row *Find(const QObject *view) const;
    void Place(const Row &row, int w, int h) const;

    QWidget *m_window;
    QPointer<QWidget> m_videoArea;
    std::vector<Row> m_rows;  // in the order of registration
    std::vector<size_t> m_layoutOrder;
};
