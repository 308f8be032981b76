#pragma once
// One found TV service in the wizard's result lists: its logo, or its name as white text.

#include <QWidget>

#include "ui_searchlistitem.h"

class SearchListItem : public QWidget, public Ui_SearchListItem {
    Q_OBJECT

public:
    explicit SearchListItem(QWidget *parent = nullptr);
    ~SearchListItem() override;
};
