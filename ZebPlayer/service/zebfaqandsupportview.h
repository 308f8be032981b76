#pragma once
// The FAQ and support page: the help page "faq.html" of the on-screen language (ZebHelpView), shown beside
// the settings menu.
// Main thread only; no lock.

#include <memory>

#include "zebhelpview.h"

namespace Ui {
class ZebFAQAndSupportView;
}

class ZebFAQAndSupportView : public ZebHelpView {
    Q_OBJECT

public:
    explicit ZebFAQAndSupportView(QWidget *parent = nullptr);
    ~ZebFAQAndSupportView() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::ZebFAQAndSupportView> ui;
};
