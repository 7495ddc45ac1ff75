/*
 * Shows the About box modal and closes it on its button or Escape. Unloading the box is what lets
 * ShowModal return, and it clears m_loaded, so the next opening loads and centres it again.
 */
#include "frm_Version.h"

namespace pirokel {

frm_Version::frm_Version(Forms& forms)
    : m_forms(forms)
{
}

void frm_Version::Load()
{
    if (m_loaded)
        return;
    m_forms.Load(FormId::frm_Version);
    m_loaded = true;
    const TwipsSize screen = m_forms.ScreenSize();
    const TwipsRectangle box = m_forms.Geometry(FormId::frm_Version);
    // A screen 15360 twips wide and a box of 4560 give a left edge of 5400.
    m_forms.Move(FormId::frm_Version, (screen.width - box.width) / 2, (screen.height - box.height) / 2);
}

void frm_Version::ShowModal()
{
    Load();
    m_forms.Show(FormId::frm_Version, ShowMode::Modal);
}

void frm_Version::Unload()
{
    if (!m_loaded)
        return;
    m_forms.Unload(FormId::frm_Version);
    m_loaded = false;
}

void frm_Version::Command1Click()
{
    Unload();
}

void frm_Version::KeyDown(Key key)
{
    if (key == Key::Escape)
        Unload();
}

}  // namespace pirokel
