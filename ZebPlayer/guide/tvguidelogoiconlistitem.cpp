/*
 * Shows a logo picture or a text in one label; whichever was set last wins, because QLabel drops
 * its picture when given a text and the other way round.
 */
#include "tvguidelogoiconlistitem.h"

#include <QLabel>
#include <QPixmap>

#include "ComponentPart.h"
#include "ui_tvguidelogoiconlistitem.h"

TvGuideLogoIconListItem::TvGuideLogoIconListItem(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TvGuideLogoIconListItem>()) {
    ui->setupUi(this);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
TvGuideLogoIconListItem::~TvGuideLogoIconListItem() = default;

void TvGuideLogoIconListItem::SetLogo(const QString &path) {
    if (IsSkinPicturePath(path)) {
        ui->LogoLabel->setPixmap(QPixmap(path));
        ui->LogoLabel->setAlignment(Qt::AlignCenter);
    } else {
        SetLogoText(path);
    }
}

void TvGuideLogoIconListItem::SetLogoText(const QString &text) { ui->LogoLabel->setText(text); }

void TvGuideLogoIconListItem::ClearLogo() { ui->LogoLabel->clear(); }

QLabel *TvGuideLogoIconListItem::LogoLabel() const { return ui->LogoLabel; }
