// Form1, the start form and main window: the caption-less disc out of the
// taskbar. Its Load is the program's start-up: it restores its position and
// the options, shapes itself, and with paths from the command line it
// converts them and ends the program. Otherwise it waits: a drop starts a
// conversion run, the left button drags the disc, the right button opens the
// popup menu, and closing it saves its position.
//
// Form1 owns the other forms and receives every form event.
#pragma once

#include "ConversionRun.h"
#include "Form2.h"
#include "Forms.h"
#include "shell/settings/Settings.h"
#include "shell/design/WindowOutline.h"
#include "frmMenu.h"
#include "frm_Version.h"

#include "core/ConversionWorkspace.h"
#include "core/OptionGroups.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pirokel {

class Form1 final : public FormEvents {
public:
    // Command-line runs write their log lines to standardOutput as well.
    Form1(Forms& forms, Settings& settings, ConversionWorkspace& workspace, std::ostream& standardOutput,
          std::function<std::string()> currentTime);

    // Start-up. commandLinePaths is none when the program was started without
    // arguments; otherwise one run converts them and the program ends, without
    // writing its position.
    void Load(const std::optional<std::vector<std::string>>& commandLinePaths);

    // Unloads the window: QueryUnload writes the position first.
    void Unload();

    void Form1MouseDown(MouseButton button) override;
    void Form1OLEDragDrop(const DroppedData& data) override;
    void KeyDown(FormId form, Key key, ShiftState shift) override;
    void QueryUnload(FormId form) override;
    void List1DblClick() override;
    void Command1Click() override;

    frmMenu& Menu() { return m_menu; }
    Form2& LogWindow() { return m_form2; }
    ConversionRun& Run() { return m_run; }

private:
    void RestoreOption(const OptionGroupRow& row);
    void WritePosition();

    Forms& m_forms;
    Settings& m_settings;
    std::ostream& m_standardOutput;
    RegionData m_regionData{};
    Form2 m_form2;
    frm_Version m_version;
    frmMenu m_menu;
    ConversionRun m_run;
};

}  // namespace pirokel
