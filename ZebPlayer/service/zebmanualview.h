#pragma once
// The user manual: the help page "index.html" of the on-screen language (ZebHelpView), shown beside
// the settings menu.
// Main thread only; no lock.

#include <memory>

#include "zebhelpview.h"

namespace Ui {
class ZebManualView;
}

class ZebManualView : public ZebHelpView {
    Q_OBJECT

public:
    explicit ZebManualView(QWidget *parent = nullptr);
    ~ZebManualView() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::ZebManualView> ui;
};
