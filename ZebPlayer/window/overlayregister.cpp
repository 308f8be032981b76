/*
 * Keeps one row per overlay view, with its place, traits and optional hooks, so that the window
 * can treat its overlays alike. Add fills the rows and the layout order; the other methods only
 * read them, mostly through Find and RowShown. Hooks take precedence over the default way of
 * testing, hiding or placing a view.
 */
#include "overlayregister.h"

#include <algorithm>

OverlayRegister::OverlayRegister(QWidget *window) : m_window(window) {}

void OverlayRegister::Add(QWidget *view, OverlayPlace place, unsigned traits, OverlayHooks hooks) {
    // Worked out before the hooks are moved into the row, as hooks.mouseRelease can't be relied on
    // after that.
    const bool filtered =
        traits & (ForwardsKeys | ForwardsMouseMove | ForwardsMouseButtons | ShowsCursor) || hooks.mouseRelease;
    m_rows.push_back(Row{view, place, traits, std::move(hooks)});
    m_layoutOrder.resize(m_rows.size());
    // The order holds indices, which stay right when m_rows grows.
    for (size_t i = 0; i < m_rows.size(); ++i) m_layoutOrder[i] = i;
    // Stable: equal steps keep the order of registration.
    std::stable_sort(m_layoutOrder.begin(), m_layoutOrder.end(), [this](size_t a, size_t b) {
        return m_rows[a].hooks.layoutStep < m_rows[b].hooks.layoutStep;
    });
    if (filtered) view->installEventFilter(m_window);
    // Qt hands a move without a button to a widget's filters only while it tracks the mouse.
    if (traits & ForwardsMouseMove) view->setMouseTracking(true);
}

const OverlayRegister::Row *OverlayRegister::Find(const QObject *view) const {
    for (const Row &row : m_rows) {
        if (row.view == view) return &row;
    }
    return nullptr;
}

bool OverlayRegister::RowShown(const Row &row) const {
    if (!row.view) return false;
    // The hook's answer replaces the widget's own state. isHidden() is false for a view whose
    // parent is not on screen yet, so such a view counts as shown.
    if (row.hooks.shown) return row.hooks.shown();
    return !row.view->isHidden();
}

bool OverlayRegister::IsShown(const QWidget *view) const {
    const Row *row = Find(view);
    return row ? RowShown(*row) : view && !view->isHidden();
}

bool OverlayRegister::AnyShown(unsigned traits) const {
    // A row must have all the traits asked for; a mask of 0 accepts any shown row.
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const Row &row) { return (row.traits & traits) == traits && RowShown(row); });
}

unsigned OverlayRegister::Traits(const QObject *view) const {
    const Row *row = Find(view);
    return row ? row->traits : 0;
}

void OverlayRegister::Released(const QObject *view) const {
    const Row *row = Find(view);
    if (row && row->hooks.mouseRelease) row->hooks.mouseRelease();
}

void OverlayRegister::LayOut(int w, int h) const {
    for (size_t i : m_layoutOrder) {
        // A hidden view keeps its old geometry, so it needs another pass once it is shown.
        if (RowShown(m_rows[i])) Place(m_rows[i], w, h);
    }
}

void OverlayRegister::Place(const Row &row, int w, int h) const {
    QWidget *view = row.view;
    switch (row.place) {
    case OverlayPlace::Form:
    case OverlayPlace::Floating: return;
    case OverlayPlace::FillWindow:
        view->setFixedSize(w, h);
        view->move(0, 0);
        return;
    case OverlayPlace::FillVideo:
        if (m_videoArea) view->setFixedSize(m_videoArea->size());
        view->move(0, 0);
        return;
    case OverlayPlace::LeftEdge:
        view->setFixedHeight(h);
        view->move(0, 0);
        return;
    case OverlayPlace::RightEdge:
        view->setFixedHeight(h);
        // The view keeps its own width: 300 wide in a window of 1280, it starts at 980.
        view->move(w - view->width(), 0);
        return;
    case OverlayPlace::Centred: view->move((w - view->width()) / 2, (h - view->height()) / 2); return;
    case OverlayPlace::Custom:
        if (row.hooks.layout) row.hooks.layout(view, w, h);
        return;
    }
}

void OverlayRegister::HideChildren() const {
    // Shown or not, as a hide slot may do more than hide (the play list saves a changed order).
    for (const Row &row : m_rows) {
        if (!(row.traits & HidesWithChildren) || !row.view) continue;
        // The hook runs instead of hide(), so it has to hide the view itself.
        if (row.hooks.hide) row.hooks.hide();
        else row.view->hide();
    }
}

void OverlayRegister::CloseViews() const {
    for (const Row &row : m_rows) {
        if (row.view && row.place != OverlayPlace::Form) row.view->close();
    }
}
