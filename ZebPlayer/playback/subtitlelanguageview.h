#pragma once
// The language popup of the media information panel: a title, the INACTIVE choice (shown for
// subtitles, hidden for audio) and a column of radio rows, one per stream of one kind. It knows
// nothing of streams: it reports the position of the row that becomes checked, and INACTIVE.
// Exactly one radio button is checked at any time; a row hidden for an unknown language keeps its
// index so that row positions stay equal to the owner's stream positions.
// Main thread only; no lock.

#include <QList>
#include <QWidget>

#include <memory>

class QLayoutItem;
class QRadioButton;

namespace Ui {
class SubTitleLanguageView;
}

class SubTitleLanguageView : public QWidget {
    Q_OBJECT

public:
    explicit SubTitleLanguageView(QWidget *parent = nullptr);
    ~SubTitleLanguageView() override;

    // Appends a row and returns its index. A row added checked reports nothing.
    int AddLanguageButton(const QString &text, bool checked, bool hidden);
    int GetLanguageCount() const;
    // Checks an existing row as a click would (it reports when it was not checked yet).
    void CheckLanguageButton(int row);
    // Checks INACTIVE (reporting it when a row was checked), then removes every row.
    void ClearLanguageButtons();
    void SetInActiveButtonVisible(bool visible);
    void SetLanguageTexts();
    void SetTitleText(const QString &text);

    std::unique_ptr<Ui::SubTitleLanguageView> ui;

signals:
    void InActiveButtonCheckedSig();
    void LanguageButtonCheckedSig(int index);

public slots:
    void InActiveButtonChecked(bool bChecked);
    void LanguageButtonChecked(bool bChecked);

protected:
    void changeEvent(QEvent *event) override;

private:
    void RemoveRows();

    QList<QRadioButton *> m_languageButtons;
    QList<QLayoutItem *> m_rowLayouts;
};
