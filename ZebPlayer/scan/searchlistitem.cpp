/*
 * Sets up the form that the row widget itself inherits.
 */
#include "searchlistitem.h"

SearchListItem::SearchListItem(QWidget *parent) : QWidget(parent) { setupUi(this); }

SearchListItem::~SearchListItem() = default;
