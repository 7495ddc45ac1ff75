// The windows as the behaviour of the forms sees them: one small interface,
// free of any toolkit's types, that each windowing layer implements (Qt in
// shell/qt, plain Win32 in shell/win32) and the tests fake.
//
// Form geometry is in twips, the window outline in pixels of the window. The
// implementation converts twips with the screen's logical resolution (15 twips
// per pixel at 96 dots per inch).
#pragma once

#include "core/OptionGroups.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pirokel {

enum class FormId { Form1, Form2, frm_Version };

enum class ShowMode {
    Modeless,
    Modal,  // returns when the form has been unloaded
};

enum class Visibility { Hidden, Shown };

// The button values of the mouse events.
enum class MouseButton { Left = 1, Right = 2, Middle = 4 };

// The keys the forms handle; every other key is Other.
enum class Key { F10, Menu, Escape, Other };
enum class ShiftState { Released, Held };

struct TwipsRectangle {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct TwipsSize {
    double width = 0;
    double height = 0;
};

struct TwipsPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const TwipsPoint&, const TwipsPoint&) = default;
};

// One screen of the desktop: its area without the panels and task bars that
// windows should not cover, in twips of the virtual desktop.
struct ScreenArea {
    TwipsRectangle available;
    bool primary = false;
};

// Right and bottom lie outside the rectangle.
struct PixelRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PixelRectangle&, const PixelRectangle&) = default;
};

// The single items of the popup menu that run a handler of their own; the
// items of an option group (core/OptionGroups.h) share their group's.
enum class MenuCommand { mver, mend };

struct MenuPick {
    std::variant<OptionGroup, MenuCommand> handler = MenuCommand::mver;
    int index = 0;  // the item's index within its group; 0 for single items
    friend bool operator==(const MenuPick&, const MenuPick&) = default;
};

struct MenuItem {
    std::string name;              // the menu's own name, such as "mcl"
    std::string caption;           // "-" draws a separator
    std::optional<MenuPick> pick;  // none for the root, submenus and separators
    bool checked = false;
    std::vector<MenuItem> children;  // a submenu when not empty
};

// What a drop onto Form1 brought: its list of files, or none when the data
// offer no file list.
struct DroppedData {
    std::optional<std::vector<std::string>> fileList;
};

// The events of the forms that the program handles, raised by the windowing
// layer.
class FormEvents {
public:
    virtual ~FormEvents() = default;
    virtual void Form1MouseDown(MouseButton button) = 0;
    virtual void Form1OLEDragDrop(const DroppedData& data) = 0;
    // A key pressed while the form has the keyboard focus.
    virtual void KeyDown(FormId form, Key key, ShiftState shift) = 0;
    // The window system closes a form (its close box, or a close request).
    virtual void QueryUnload(FormId form) = 0;
    virtual void List1DblClick() = 0;
    virtual void Command1Click() = 0;
};

class Forms {
public:
    virtual ~Forms() = default;

    // Creates the form hidden, with its designed size and controls; nothing
    // when it is loaded already.
    virtual void Load(FormId form) = 0;
    // Hides and destroys the form; a form loaded again starts afresh.
    virtual void Unload(FormId form) = 0;
    virtual void Show(FormId form, ShowMode mode) = 0;
    virtual void Move(FormId form, double leftTwips, double topTwips) = 0;
    virtual void Resize(FormId form, double widthTwips, double heightTwips) = 0;
    // The form's outer edges on the screen.
    virtual TwipsRectangle Geometry(FormId form) = 0;
    // Cuts the form to the union of the rectangles; false when the window
    // system cannot apply that outline.
    virtual bool SetRegion(FormId form, const std::vector<PixelRectangle>& rectangles) = 0;
    // The window follows the mouse until the left button is released.
    virtual void BeginDrag(FormId form) = 0;
    // Opens the menu tree with its top left corner at the point (screen
    // twips), or at the mouse pointer when there is none; the item picked, if any.
    virtual std::optional<MenuPick> PopupMenu(const MenuItem& root, const std::optional<TwipsPoint>& at) = 0;
    // Gives the form's window the keyboard focus, activating it.
    virtual void SetFocus(FormId form) = 0;

    // Pic, the busy picture that covers Form1, shown or hidden.
    virtual void SetBusyPicture(Visibility visibility) = 0;

    // List1 on Form2, which must be loaded. A line added leaves the
    // selection where it is.
    virtual void AddLogLine(const std::string& text) = 0;
    virtual void SelectLogLine(int index) = 0;  // also scrolls it into view
    virtual void ClearLog() = 0;
    virtual int LogLineCount() = 0;

    // A message box with an OK button only; returns when it is closed.
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // Lets the window system handle what is pending; any handler may run here.
    virtual void ProcessPendingEvents() = 0;
    virtual TwipsSize ScreenSize() = 0;
    // Every screen of the desktop; empty when the window system tells none.
    virtual std::vector<ScreenArea> Screens() = 0;
    // Ends the program at once: no form is unloaded and nothing more runs.
    [[noreturn]] virtual void EndProgram(int exitStatus) = 0;
};

}  // namespace pirokel
