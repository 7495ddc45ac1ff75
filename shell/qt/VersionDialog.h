// The window of frm_Version, the About box: a fixed dialog with a close box
// and no minimise or maximise button. Its OK button (the default button, so
// Enter presses it) and its close box go to the form events.
#pragma once

#include "shell/forms/Forms.h"

#include <QDialog>

namespace pirokel {

class VersionDialog final : public QDialog {
public:
    VersionDialog(FormEvents& events, QWidget* parent);

    // Ends the modal show, if any, without raising an event.
    void Close();

    // The close box.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FormEvents& m_events;
};

}  // namespace pirokel
