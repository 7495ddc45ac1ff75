// frm_Version, the About box: opened modal from the popup menu, centred on
// the screen, closed by its OK button (also by Enter), its close box, or
// Escape, as dialog boxes close on both platforms.
#pragma once

#include "Forms.h"

namespace pirokel {

class frm_Version {
public:
    explicit frm_Version(Forms& forms);

    // Loads the box, centred, and shows it modal; returns when it is closed.
    void ShowModal();
    void Unload();

    // Command1, the default button.
    void Command1Click();
    void KeyDown(Key key);

private:
    void Load();

    Forms& m_forms;
    bool m_loaded = false;
};

}  // namespace pirokel
