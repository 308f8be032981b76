#pragma once
// One channel logo of the TV guide's logo row (and of the search page's channel results): the
// channel's logo picture, or its name as plain text. GUI thread only.

#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class TvGuideLogoIconListItem;
}

class TvGuideLogoIconListItem : public QWidget {
    Q_OBJECT

public:
    explicit TvGuideLogoIconListItem(QWidget *parent = nullptr);
    ~TvGuideLogoIconListItem() override;

    // A path under the skin folder shows that picture, any other text shows as text. Names go
    // through SetLogoText: a name never picks a file.
    void SetLogo(const QString &path);
    void SetLogoText(const QString &text);
    void ClearLogo();

    QLabel *LogoLabel() const;

private:
    std::unique_ptr<Ui::TvGuideLogoIconListItem> ui;
};
