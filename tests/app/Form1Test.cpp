// The main window driven as a user would, on the offscreen platform and the simulated bench.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "BoxCloser.h"
#include "BusDecoder.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "Version.h"
#include "app/Form1.h"
#include "driver/sim/SimDriver.h"
#include "measure/ModuleBus.h"
#include "port/VicPort.h"

using namespace std::chrono_literals;

namespace {

// Polls the event loop until the condition holds, as QTRY_ does; false after the timeout.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    // The timer starts before the first check, so the timeout counts from the call, and a
    // condition that already holds returns true without running the event loop at all.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.hasExpired(timeoutMs))
            return false;
        // Each short wait runs the event loop, so real timer ticks, layouts and window exposure
        // can happen between checks.
        QTest::qWait(5);
    }
    return true;
}

// Each test gets a fresh temporary directory, a stepped clock and a new simulated bench, so no
// settings file, port record or module count carries over from another test.
class Form1Test : public ::testing::Test {
protected:
    Form1Test()
    {
        // The bench is replaced before any form exists, so the driver a form opens finds this
        // bench: one module at address 132 on the first port and one at 4 on the second.
        SimDriver::replaceBench(std::make_unique<SimBench>(clock));
        SimDriver::bench().addModule(SimDriver::bench().lpt1(), 132);
        SimDriver::bench().addModule(SimDriver::bench().lpt2(), 4);
    }

    // An empty string writes nothing, so a second start in the same test reads whatever settings
    // file an earlier Exit left in the directory.
    TForm1& start(const std::string& settings = "")
    {
        if (!settings.empty())
            writeFile(settingsPath(), settings);
        // The new form is built before the assignment destroys the previous one, so in the looped
        // tests the old window lives until its successor exists.
        form = std::make_unique<TForm1>(dir.directory(), clock);
        form->show();
        return *form;
    }

    template <class T> T* child(const char* name) const
    {
        // A missing child records a non-fatal failure naming the object and is still returned as
        // found.
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    void trigger(const char* action) const { child<QAction>(action)->trigger(); }
    // The form is handed the temporary directory, and its settings file sits there under this
    // name.
    std::string settingsPath() const { return dir.file("qx580.ini"); }
    VirtualPort& lpt1() const { return SimDriver::bench().lpt1(); }

    // Members are destroyed in reverse order, so the form goes first, then the clock it was given,
    // then the directory.
    TempDir dir;
    SteppedClock clock;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(Form1Test, StartUpState)
{
    // The Address value is hexadecimal with a dollar sign, so the box shows it in decimal as 255.
    start("[Setup]\nPort=LPT2\nAddress=$FF\n");
    // The value labels keep their design-time captions until the first tick fills them.
    EXPECT_EQ(label("Label3"), "Label3");
    EXPECT_EQ(label("Label7"), "Label7");
    EXPECT_EQ(label("Label9"), "Label9");
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentText(), "LPT 2");
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "255");
    EXPECT_EQ(form->windowTitle(), "Timer QX-580");
    EXPECT_TRUE(child<QAction>("Run1")->isChecked());
    EXPECT_FALSE(child<QAction>("Pause1")->isChecked());
    EXPECT_TRUE(child<QTimer>("Timer1")->isActive());
    EXPECT_TRUE(form->PortDriver->Opened);
    EXPECT_TRUE(form->Counting);
    // Creating, showing and opening the driver must not touch either simulated port.
    EXPECT_TRUE(lpt1().record().empty() && SimDriver::bench().lpt2().record().empty()) << "no access at start-up";
    EXPECT_EQ(form->focusWidget(), child<QComboBox>("ComboBox1")) << "the first control in tab order";
}

namespace {

// A control's place as drawn for the layout's 8-point font at 96 dpi.
struct Drawn {
    const char* name;
    QRect geometry;
};
// Each rectangle is x, y, width, height in pixels at 96 dpi, so Panel1 spans 8 to 193 across.
constexpr Drawn DrawnControls[] = {
    {"Panel1", {8, 8, 185, 65}},     {"ComboBox1", {96, 8, 57, 21}},   {"Edit1", {96, 32, 57, 21}},
    {"Panel3", {8, 80, 129, 57}},    {"Button1", {144, 80, 57, 22}},   {"Button2", {144, 105, 57, 22}},
    {"Button3", {144, 144, 57, 22}}, {"Panel2", {8, 144, 129, 22}},
};
// Left edges of the captions and right edges of the values, in their panels, as drawn.
constexpr std::pair<const char*, int> DrawnLabelLefts[] = {{"Label1", 8}, {"Label2", 8}, {"Label6", 8},
                                                           {"Label5", 8}, {"Label4", 8}, {"Label8", 8}};
// The three value labels, which the layout test expects right-aligned to 120 drawn pixels within
// their panels.
constexpr const char* ValueLabels[] = {"Label3", "Label7", "Label9"};

// Where a control draws its text, in the coordinates of the window's client area.
QRect textRect(QWidget* widget, QWidget* client)
{
    // A label draws across its whole rectangle, so plain widgets keep this.
    QRect local = widget->rect();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // Forcing editable off measures the field a read-only drop-down draws its text in.
        option.editable = false;
        local = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        // the line edit keeps 2 pixels beside its text and 1 above and below
        local = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).adjusted(2, 1, -2, -1);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        local = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    // Mapping to the client area puts rectangles from different panels in one coordinate system,
    // so they can be tested for overlap.
    return QRect(widget->mapTo(client, local.topLeft()), local.size());
}

// The text's own size in the widget's font; mnemonics take no room.
QSize textSize(QWidget* widget, const QString& text)
{
    // With TextShowMnemonic the ampersand is not drawn and takes no width, so a caption with a
    // mnemonic measures like the bare word.
    return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// One pixel either way absorbs rounding: a drawn left edge of 96 at a factor of 1.25 expects 120
// and accepts 119 to 121.
bool near(int actual, double expected) { return std::abs(actual - expected) <= 1.0; }

} // namespace

// Each font in its own process per scale factor (QT_SCALE_FACTOR, set by CTest): at the widest values
// nothing overlaps, every text fits, and every place is the drawn one times one factor.
TEST_F(Form1Test, LayoutScalesToTheFontAtTheWidestValues)
{
    // Without the variable the test runs at a scale of 1.0; with it the device pixel ratio must
    // match it.
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    struct Case {
        const char* name;
        std::optional<QFont> font;
    };
    // The empty optional keeps the window's own font; the second case sets a larger font
    // explicitly.
    for (const Case& c : {Case{"the window's own font", std::nullopt}, Case{"DejaVu Sans 10", QFont("DejaVu Sans", 10)}}) {
        SCOPED_TRACE(c.name);
        // All four count bytes read 0xFF, so the counter is 0xFFFFFFFF, 4294967295, the widest
        // counter text, and at 100000 counts a second it is 42949.7 s.
        start("[Setup]\nAddress=255\n"); // no module there: every count byte reads 0xFF
        if (c.font)
            form->setFont(*c.font);
        EXPECT_EQ(form->devicePixelRatio(), scale);
        // 99999900 ms is 99999.9 s, the widest internal time shown; calling the tick handler
        // directly fills the labels without waiting for the timer.
        clock.advance(99999900ms);
        form->Timer1Timer();
        EXPECT_EQ(label("Label3"), "4294967295");
        EXPECT_EQ(label("Label7"), "42949.7");
        EXPECT_EQ(label("Label9"), "99999.9");
        EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "255");

        // The controls live in a widget inside the scroll area; without it nothing can be measured
        // and the loop moves to the next font.
        QWidget* client = child<QWidget>("ClientArea")->findChild<QWidget*>("Client");
        if (!client) {
            ADD_FAILURE() << "no client area";
            continue;
        }
        // The factor comes from one panel: a Panel1 231 pixels wide gives about 1.249, and every
        // other control must match its drawn place times that same factor.
        const double factor = child<QWidget>("Panel1")->width() / 185.0;
        EXPECT_GE(factor, 1.0);
        for (const Drawn& d : DrawnControls) {
            const QRect g = child<QWidget>(d.name)->geometry();
            // QRect::right is left plus width minus one, so right plus one compares the exclusive
            // edge: Panel1's 193 times the factor.
            EXPECT_TRUE(near(g.left(), d.geometry.left() * factor) && near(g.top(), d.geometry.top() * factor) &&
                        near(g.right() + 1, (d.geometry.right() + 1) * factor) &&
                        near(g.bottom() + 1, (d.geometry.bottom() + 1) * factor))
                << d.name << " at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height() << ", factor " << factor;
        }
        // Label positions are relative to their panel, so only the left edge inside the panel is
        // compared.
        for (const auto& [name, left] : DrawnLabelLefts)
            EXPECT_TRUE(near(child<QWidget>(name)->x(), left * factor)) << name;
        // Value labels grow leftward, so their right edge must stay at 120 drawn pixels even with
        // the widest values.
        for (const char* name : ValueLabels)
            EXPECT_TRUE(near(child<QWidget>(name)->geometry().right() + 1, 120 * factor)) << name << " keeps its right edge";

        // every text fits its widget; the labels also stay inside their panel's bevel
        std::vector<std::pair<QString, QRect>> texts;
        for (QLabel* l : client->findChildren<QLabel*>()) {
            // Expanding the size by the text's size leaves it unchanged only when the text fits in
            // both width and height.
            EXPECT_TRUE(l->size().expandedTo(textSize(l, l->text())) == l->size()) << l->objectName().toStdString() << " " << l->width() << "x" << l->height() << " for " << textSize(l, l->text()).width() << "x" << textSize(l, l->text()).height() << " bold " << l->font().bold();
            // Every label's parent is taken to be a framed panel; its contents rectangle leaves
            // out the bevel, so the label must sit inside it.
            const QFrame* panel = qobject_cast<QFrame*>(l->parentWidget());
            EXPECT_TRUE(panel->contentsRect().contains(l->geometry())) << l->objectName().toStdString();
            texts.emplace_back(l->objectName(), textRect(l, client));
        }
        auto* combo = child<QComboBox>("ComboBox1");
        // Every entry is measured against the same field, so the widest port name decides whether
        // the combo box is wide enough.
        for (int entry = 0; entry < combo->count(); ++entry) {
            const QSize room = textRect(combo, client).size();
            EXPECT_TRUE(room.expandedTo(textSize(combo, combo->itemText(entry))) == room) << combo->itemText(entry).toStdString();
        }
        for (const char* name : {"Edit1", "Button1", "Button2", "Button3"}) {
            QWidget* widget = child<QWidget>(name);
            // Both QLineEdit and QPushButton expose their text as the text property, so one lookup
            // serves all four controls.
            const QString text = widget->property("text").toString();
            const QSize room = textRect(widget, client).size();
            EXPECT_TRUE(room.expandedTo(textSize(widget, text)) == room)
                << name << ": " << room.width() << "x" << room.height() << " for " << text.toStdString();
        }
        for (const char* name : {"ComboBox1", "Edit1", "Button1", "Button2", "Button3"})
            texts.emplace_back(name, textRect(child<QWidget>(name), client));
        // Each pair among labels and controls is compared once, so no two text areas share a
        // pixel.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].second.intersects(texts[j].second))
                    << texts[i].first.toStdString() << " and " << texts[j].first.toStdString() << " overlap";

        auto* scroll = child<QScrollArea>("ClientArea");
        // Scroll bars change only after the new font's layout runs in the event loop, hence the
        // wait.
        EXPECT_TRUE(waitUntil([&] { return !scroll->horizontalScrollBar()->isVisible() && !scroll->verticalScrollBar()->isVisible(); }))
            << "no scroll bar at the start size, once the new font's layout has run";
        // Halving both sides makes the window smaller than the controls' minimum, so both scroll
        // bars must appear.
        form->resize(form->width() / 2, form->height() / 2);
        EXPECT_TRUE(waitUntil([&] { return scroll->horizontalScrollBar()->isVisible() && scroll->verticalScrollBar()->isVisible(); }))
            << "smaller than the controls need";
    }
}

TEST_F(Form1Test, OpensAtItsDrawnPlaceUnlessItWouldLeaveTheScreen)
{
    start();
    // Without settings the window opens at its drawn position.
    EXPECT_EQ(form->pos(), QPoint(319, 133));
    const QRect room = form->screen()->availableGeometry();
    form->setFont(QFont("DejaVu Sans", 24)); // a window too big to fit at 319, 133
    // This guard makes sure the 24-point font really pushes the window past the available area;
    // otherwise the check below would prove nothing.
    ASSERT_GT(319 + form->width(), room.right() + 1);
    // Either the whole frame moves onto the screen, or, if the window is larger than the screen,
    // it is pinned to the available area's top-left corner.
    EXPECT_TRUE(waitUntil([&] { return room.contains(form->frameGeometry()) || form->pos() == room.topLeft(); }))
        << form->x() << "," << form->y() << " " << form->width() << "x" << form->height();
}

TEST_F(Form1Test, StatusBarSaysWhatThePortIsAndWhetherAModuleAnswers)
{
    start();
    const auto status = [&] { return child<QLabel>("StatusText")->text().toStdString(); };
    // The entry is set from code and then the form's change handler is run directly.
    const auto choosePort = [&](int entry) {
        child<QComboBox>("ComboBox1")->setCurrentIndex(entry);
        form->ComboBox1Change();
    };
    // Before any tick the status shows only the driver's description.
    EXPECT_EQ(status(), "Simulated printer ports");
    form->Timer1Timer();
    EXPECT_EQ(status(), "Simulated printer ports") << "the module at 132 answers";
    child<QLineEdit>("Edit1")->setText("7");
    form->Timer1Timer();
    // No module sits at 7 on the first port, so the tick's reads go unanswered and the status adds
    // the note.
    EXPECT_EQ(status(), "Simulated printer ports; no module answers");
    child<QLineEdit>("Edit1")->setText("4");
    // Changing the address clears the note until a tick has read from the new address.
    EXPECT_EQ(status(), "Simulated printer ports") << "another address is not known to be silent";
    form->Timer1Timer();
    // The module at 4 is on the second port, while the port is still the first entry.
    EXPECT_EQ(status(), "Simulated printer ports; no module answers") << "4 is on LPT2";
    // Entry 1 is LPT 2, where the module at 4 answers.
    choosePort(1);
    EXPECT_EQ(status(), "Simulated printer ports") << "a change of port shows at once";
    form->Timer1Timer();
    EXPECT_EQ(status(), "Simulated printer ports");
    choosePort(0);
    form->Timer1Timer();
    trigger("Pause1");
    // The tick on LPT 1 at 4 brings back the note, and pausing removes it again.
    EXPECT_EQ(status(), "Simulated printer ports") << "nothing is read while paused";
}

TEST_F(Form1Test, PortNameShownAndKeptAsLoaded)
{
    struct Case {
        const char* port;
        const char* shown;
    };
    // Only the exact texts LPT1 and LPT2 pick their own entry; other spellings, spaces or an empty
    // name show the first entry.
    for (const Case& c : {Case{"LPT2", "LPT 2"}, Case{"LPT1", "LPT 1"}, Case{"lpt2", "LPT 1"},
                          Case{"LPT 2", "LPT 1"}, Case{"", "LPT 1"}}) {
        start(std::string("[Setup]\nPort=") + c.port + "\n");
        EXPECT_EQ(child<QComboBox>("ComboBox1")->currentText(), c.shown) << c.port;
        // PortName keeps the loaded text, not the entry it was shown as.
        EXPECT_EQ(form->PortName, c.port);
        trigger("Exit1");
        // An existing file keeps its line endings and text, and a missing key such as Address is
        // appended with the current value.
        EXPECT_EQ(readFile(settingsPath()), std::string("[Setup]\nPort=") + c.port + "\nAddress=132\n");
    }
}

TEST_F(Form1Test, ChoosingAPortByKeyboardSetsItsName)
{
    start("[Setup]\nPort=lpt2\n");
    auto* combo = child<QComboBox>("ComboBox1");
    combo->setFocus();
    // Moving the selection by keyboard replaces the loaded text lpt2 with the entry's own name,
    // LPT2.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(form->PortName, "LPT2");
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(form->PortName, "LPT1");
}

TEST_F(Form1Test, AddressTexts)
{
    start();
    auto* edit = child<QLineEdit>("Edit1");
    EXPECT_EQ(edit->text(), "132");
    struct Case {
        const char* text;
        int address;
    };
    // Accepted: leading spaces, a plus sign, leading zeros, -0, dollar, 0x or X hexadecimal in
    // either case. Rejected, keeping 132: above 255, negative, a trailing space, 0x100 which is
    // 256, trailing letters, a bare dollar sign and empty text.
    const Case cases[] = {{"255", 255}, {" 42", 42}, {"+7", 7},   {"007", 7},  {"-0", 0},     {"$FF", 255},
                          {"0xff", 255}, {"XfF", 255}, {"256", 132}, {"-1", 132}, {"42 ", 132}, {"0x100", 132},
                          {"12abc", 132}, {"$", 132},  {"", 132}};
    for (const Case& c : cases) {
        // The address is reset before each case, so a rejected text shows as 132 and not as the
        // previous case's value.
        form->ModuleAddress = 132;
        edit->setText(c.text);
        EXPECT_EQ(form->ModuleAddress, c.address) << '"' << c.text << '"';
        EXPECT_EQ(edit->text(), c.text) << "the text is never rewritten";
    }
}

TEST_F(Form1Test, TypingTwoFiveSixLeavesTwentyFiveAndItIsSaved)
{
    start();
    auto* edit = child<QLineEdit>("Edit1");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // An empty box is rejected like any other invalid text.
    EXPECT_EQ(form->ModuleAddress, 132) << "emptying the box keeps the last value";
    std::vector<int> seen;
    for (char digit : {'2', '5', '6'}) {
        QTest::keyClick(edit, digit);
        seen.push_back(form->ModuleAddress);
    }
    // 2 and 25 are accepted, 256 is out of range, so the third key leaves 25.
    EXPECT_THAT(seen, ::testing::ElementsAre(2, 25, 25));
    EXPECT_EQ(edit->text(), "256");
    trigger("Exit1");
    start();
    // The saved value is reloaded, so the box shows 25 rather than the typed 256.
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), "25");
}

TEST_F(Form1Test, TimerTicksShowTheModule)
{
    start();
    clock.advance(2500ms);
    // The real timer must fire on its own; the wait shows it ticks without any explicit call.
    ASSERT_TRUE(waitUntil([&] { return label("Label3") != "Label3"; })) << "Timer1 ticks from creation";
    // At 100000 counts a second, 2.5 s gives 250000, and both the time and the internal time read
    // 2.5.
    EXPECT_EQ(label("Label3"), "250000");
    EXPECT_EQ(label("Label7"), "2.5");
    EXPECT_EQ(label("Label9"), "2.5");
}

namespace {

// What a menu item's row shows left of the captions beyond what the row of an item that cannot be checked
// shows there, as the menu draws them: the bounds of the pixels that differ, empty where none does.
QRect markBesideCaption(QMenu* menu, QAction* item, QAction* plain)
{
    // The menu must be exposed before the grab, so the image shows the rows as drawn.
    const QImage image = menu->grab().toImage();
    const QRect row = menu->actionGeometry(item);
    const QRect plainRow = menu->actionGeometry(plain);
    // Equal row sizes let the same offsets address matching pixels in both rows.
    EXPECT_EQ(row.size(), plainRow.size());
    // the plain item's caption, dark on the menu, begins where the check column ends
    int captionLeft = plainRow.left();
    const auto darkAt = [&](int x) {
        for (int y = plainRow.top(); y <= plainRow.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        return false;
    };
    // Columns are scanned from the plain row's left until one has a pixel darker than mid-gray;
    // that column is where captions begin.
    while (captionLeft < plainRow.right() && !darkAt(captionLeft))
        ++captionLeft;
    QRect differs;
    // a few lines above and below left out, where a row may overlap the menu's frame
    for (int y = 2; y < row.height() - 2; ++y)
        for (int x = 0; x < captionLeft - plainRow.left(); ++x)
            if (image.pixel(row.topLeft() + QPoint(x, y)) != image.pixel(plainRow.topLeft() + QPoint(x, y)))
                differs |= QRect(x, y, 1, 1);
    // A default QRect is empty, so a row identical to the plain one returns an empty rectangle.
    return differs;
}

} // namespace

// Run and Pause show a plain check mark where checked and nothing where not, in each of Qt's own styles:
// no box, empty or filled, beside either.
TEST_F(Form1Test, RunAndPauseShowPlainCheckMarks)
{
    struct StyleKept {
        // The destructor restores the starting style on every exit from the test, including an
        // early return from a failed ASSERT.
        ~StyleKept() { QApplication::setStyle(name); }
        const QString name = QApplication::style()->name();
    } kept; // the other tests draw in the style they started with
    for (const char* style : {"Fusion", "Windows"}) {
        SCOPED_TRACE(style);
        QApplication::setStyle(style);
        start();
        auto* menu = child<QMenu>("File1");
        QAction* run = child<QAction>("Run1");
        QAction* pause = child<QAction>("Pause1");
        QAction* exit = child<QAction>("Exit1");
        // Three states in turn: Run checked at start-up, then after Pause, then after Run again.
        for (QAction* pressed : {static_cast<QAction*>(nullptr), pause, run}) {
            if (pressed)
                pressed->trigger();
            menu->popup(form->mapToGlobal(QPoint(0, 0)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            // Exactly one of the two items is expected to be checked in each state.
            QAction* checked = run->isChecked() ? run : pause;
            QAction* unchecked = checked == run ? pause : run;
            const QRect mark = markBesideCaption(menu, checked, exit);
            EXPECT_FALSE(mark.isEmpty()) << checked->objectName().toStdString() << " shows its check mark";
            // The differing pixels may be at most half the row's height on their longer side.
            EXPECT_LE(std::max(mark.width(), mark.height()), menu->actionGeometry(checked).height() / 2)
                << "a mark, not a box around one";
            EXPECT_TRUE(markBesideCaption(menu, unchecked, exit).isEmpty())
                << unchecked->objectName().toStdString() << " shows nothing beside its caption";
            // The menu is hidden so the next state pops it up and draws it afresh.
            menu->hide();
        }
    }
}

TEST_F(Form1Test, PauseAndRun)
{
    start();
    form->Timer1Timer();
    const QString internal = label("Label9");
    trigger("Pause1");
    // A second Pause keeps Pause checked instead of toggling it off.
    trigger("Pause1");
    EXPECT_EQ(label("Label3"), "");
    EXPECT_EQ(label("Label7"), "");
    // The internal time stays on show while the counter and time labels are blanked.
    EXPECT_EQ(label("Label9"), internal);
    EXPECT_EQ(form->windowTitle(), "Timer QX-580 (Pause)");
    EXPECT_TRUE(child<QAction>("Pause1")->isChecked());
    EXPECT_FALSE(child<QAction>("Run1")->isChecked());
    // Pausing stops the timer, so no reads happen while paused.
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());

    // The single tick at start-up showed 0.0, so after 7 s in pause the next tick must show 7.0.
    clock.advance(7s); // the pause counts in the internal time
    trigger("Run1");
    EXPECT_EQ(form->windowTitle(), "Timer QX-580");
    EXPECT_TRUE(child<QAction>("Run1")->isChecked());
    EXPECT_FALSE(child<QAction>("Pause1")->isChecked());
    // Run restarts the timer but fills nothing itself; the wait below lets a real tick arrive.
    EXPECT_EQ(label("Label3"), "") << "the next tick fills the labels";
    ASSERT_TRUE(waitUntil([&] { return label("Label3") != ""; }));
    EXPECT_EQ(label("Label9"), "7.0");
}

TEST_F(Form1Test, ExitSavesStopsThePollAndClosesTheDriver)
{
    start();
    child<QLineEdit>("Edit1")->setText("4");
    child<QComboBox>("ComboBox1")->setCurrentIndex(1);
    form->ComboBox1Change();
    trigger("Exit1");
    // With no settings file before, Exit writes a new one with CRLF line ends.
    EXPECT_EQ(readFile(settingsPath()), "[Setup]\r\nPort=LPT2\r\nAddress=4\r\n");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    EXPECT_EQ(form->PortDriver, nullptr);
    // The form drops its driver and the simulated driver is closed as well.
    EXPECT_FALSE(SimDriver::isOpen());
}

TEST_F(Form1Test, UnwritableSettingsKeepTheWindowUntilTheyCanBeWritten)
{
    start("[Setup]\nPort=LPT1\nAddress=132\n");
    ::chmod(settingsPath().c_str(), 0444);
    QSignalSpy ticks(child<QTimer>("Timer1"), &QTimer::timeout);
    // The box is closed with its default button only after two ticks, which shows the timer keeps
    // running while the box is open.
    BoxCloser closer([&] { return ticks.count() >= 2; }); // ticks go on beneath the box
    form->close(); // the close box, the same as Exit
    const SeenBox& box = closer.seen();
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, QString::fromStdString("Unable to write to " + settingsPath() + "."));
    EXPECT_EQ(box.title, "form_tests");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttonCount, 2) << "OK and Close without saving";
    // OK is both the default and the escape button, so Enter and Escape both leave the window
    // open.
    EXPECT_TRUE(box.okIsDefault && box.okIsEscape) << "Enter and Escape keep the window";
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(child<QTimer>("Timer1")->isActive());
    ASSERT_NE(form->PortDriver, nullptr);
    // A failed save leaves the driver open and the poll running.
    EXPECT_TRUE(form->PortDriver->Opened);

    ::chmod(settingsPath().c_str(), 0644);
    // Once the file is writable again, Exit saves and closes.
    trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->PortDriver, nullptr);
}

TEST_F(Form1Test, CloseWithoutSavingEndsWithoutWritingAnything)
{
    const std::string before = "[Setup]\nPort=LPT1\nAddress=132\n";
    start(before);
    child<QLineEdit>("Edit1")->setText("7");
    ::chmod(settingsPath().c_str(), 0444);
    // The closer presses the button with this name instead of OK.
    BoxCloser closer([] { return true; }, "CloseWithoutSaving");
    trigger("Exit1");
    ASSERT_TRUE(closer.seen().shown);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    EXPECT_EQ(form->PortDriver, nullptr);
    EXPECT_FALSE(SimDriver::isOpen());
    ::chmod(settingsPath().c_str(), 0644);
    // Choosing not to save leaves the file byte for byte as before, even though the address was
    // changed to 7.
    EXPECT_EQ(readFile(settingsPath()), before);
    lpt1().clearRecord();
    form->close();
    // After the form has closed, neither a close nor an unattended close may touch the port or the
    // file again.
    form->closeUnattended(); // a signal that comes before the program has ended
    EXPECT_TRUE(lpt1().record().empty()) << "a later close request reaches neither file nor port";
    EXPECT_EQ(readFile(settingsPath()), before);
}

TEST_F(Form1Test, WithoutADriverTheWindowKeepsWorking)
{
    start("[Setup]\nAddress=9\n");
    // With no driver every read gives 0xFF, so the counter is 4294967295 and no module answers.
    form->PortDriver.reset(); // what a FormCreate that raised before its driver step leaves
    clock.advance(1500ms);
    ASSERT_TRUE(waitUntil([&] { return label("Label3") != "Label3"; })) << "the ticks go on";
    EXPECT_EQ(label("Label3"), "4294967295") << "reads give 0xFF";
    EXPECT_EQ(label("Label9"), "1.5");
    // Without a driver the status has no driver description, only the note.
    EXPECT_EQ(child<QLabel>("StatusText")->text(), "no module answers");
    QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_FALSE(form->Counting) << "Stop still holds the internal time";
    BoxCloser closer;
    trigger("Findaddress1");
    EXPECT_EQ(closer.seen().text, "QX-580: module not found, the port could not be reached")
        << "no port is reached without a driver";
    trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    // The existing file keeps its line ends, and Port is appended with an empty value.
    EXPECT_EQ(readFile(settingsPath()), "[Setup]\nAddress=9\nPort=\n") << "the close still saves";
}

TEST_F(Form1Test, KeyboardReachesEveryControlAndPressesButtons)
{
    start("[Setup]\nAddress=255\n");
    std::vector<std::string> stops;
    for (int i = 0; i < 5; ++i) {
        // Five presses of Tab go round all five stops and back to the first, so labels and panels
        // take no focus.
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        stops.push_back(form->focusWidget()->objectName().toStdString());
    }
    EXPECT_THAT(stops, ::testing::ElementsAre("Edit1", "Button1", "Button2", "Button3", "ComboBox1"))
        << "no stop that shows nothing";

    struct Case {
        const char* button;
        Qt::Key key;
        int reg;
    };
    // With address 255 the register numbers wrap in eight bits: Start writes base plus one, 0;
    // Stop writes the base, 255; Reset writes base plus two, 1.
    for (const Case& c : {Case{"Button1", Qt::Key_Return, 0}, Case{"Button2", Qt::Key_Enter, 255},
                          Case{"Button3", Qt::Key_Space, 1}}) {
        auto* button = child<QPushButton>(c.button);
        button->setFocus();
        lpt1().clearRecord();
        QTest::keyClick(button, c.key);
        EXPECT_THAT(decodeBus(lpt1().record(), 0x378), ::testing::ElementsAre(RegisterOp{RegisterOp::Kind::Write, c.reg, 0}))
            << c.button;
    }
    // Qt delivers window shortcuts only while the window is active.
    form->activateWindow(); // shortcuts reach the active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F1);
    auto* viewer = form->findChild<QWidget*>("HelpViewer");
    ASSERT_TRUE(viewer && viewer->isVisible()) << "F1 opens the help";
    viewer->close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible()) << "Ctrl+Q is Exit";
    // Ctrl+Q saves like Exit: the existing file keeps its text and gets Port appended.
    EXPECT_EQ(readFile(settingsPath()), "[Setup]\nAddress=255\nPort=\n");
}

TEST_F(Form1Test, EscapeClosesTheHelpWindow)
{
    start();
    trigger("Helpindex1");
    auto* viewer = form->findChild<QWidget*>("HelpViewer");
    ASSERT_TRUE(viewer && viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QString("Timer QX-580 %1 Help").arg(Version)) << "the title names the version";
    // Escape is sent to the browser inside the viewer and closes only the viewer, not the main
    // window.
    QTest::keyClick(viewer->findChild<QTextBrowser*>("HelpBrowser"), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Form1Test, ScreenReaderNamesComeFromTheCaptions)
{
    start();
    struct Case {
        const char* caption;
        const char* control;
    };
    for (const Case& c : {Case{"Label1", "ComboBox1"}, Case{"Label2", "Edit1"}}) {
        SCOPED_TRACE(c.control);
        // The buddy link is what ties each caption to its control for keyboard and accessibility.
        EXPECT_EQ(child<QLabel>(c.caption)->buddy(), child<QWidget>(c.control));
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(child<QWidget>(c.control));
        if (!control) {
            ADD_FAILURE() << "no accessible interface";
            continue;
        }
        const auto labels = control->relations(QAccessible::Label);
        // Each control must report exactly one label relation, whose name is the caption's text.
        EXPECT_EQ(labels.size(), 1) << "labelled by its caption";
        if (!labels.empty()) {
            EXPECT_EQ(labels.front().first->text(QAccessible::Name), label(c.caption));
        }
    }
    // 7.4 s gives 740000 counts, and each value's accessible name joins a caption with its value.
    clock.advance(7400ms);
    form->Timer1Timer();
    for (const auto& [value, name] : {std::pair{"Label3", "Counter: 740000"}, std::pair{"Label7", "Time [s]: 7.4"},
                                      std::pair{"Label9", "Internal time [s]: 7.4"}})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QLabel>(value))->text(QAccessible::Name), name);
    EXPECT_FALSE(form->windowIcon().pixmap(32, 32).isNull()) << "the window icon from the resources";
}

TEST_F(Form1Test, HelpIndexFindsTheFileBesideTheProgramFromAnyDirectory)
{
    // The help file is written into the directory handed to the form.
    writeFile(dir.file("qx580.hlp"), "<html><body><h1>Contents marker</h1></body></html>");
    start();
    TempDir elsewhere;
    const auto previous = std::filesystem::current_path();
    // The working directory moves elsewhere only while the help is opened, and is restored right
    // after, so the file must be found through the form's directory, not a relative path.
    std::filesystem::current_path(elsewhere.path());
    trigger("Helpindex1");
    std::filesystem::current_path(previous);
    auto* viewer = form->findChild<QWidget*>("HelpViewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_THAT(viewer->findChild<QTextBrowser*>()->toPlainText().toStdString(), ::testing::HasSubstr("Contents marker"));
}

TEST_F(Form1Test, MissingHelpFileGetsTheViewersNotice)
{
    start();
    trigger("Helpindex1");
    auto* browser = form->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    // Without the file the viewer shows its own notice rather than failing.
    EXPECT_THAT(browser->toPlainText().toStdString(), ::testing::HasSubstr("cannot be found"));
}

// The window's register operations and stopwatch fields under its own names, and a bus for the measuring
// code in its own right.
static_assert(std::is_same_v<decltype(&TForm1::SetPort), void (TForm1::*)(std::uint8_t, std::uint8_t)>);
static_assert(std::is_same_v<decltype(&TForm1::ReadPort), std::uint8_t (TForm1::*)(std::uint8_t)>);
static_assert(std::is_same_v<decltype(TForm1::StartTime), double> && std::is_same_v<decltype(TForm1::InternalTime), double> &&
              std::is_same_v<decltype(TForm1::HeldTime), double> && std::is_same_v<decltype(TForm1::Counting), bool>);
// The concept check makes a change to the form's bus interface fail the build, not just a test.
static_assert(ReportingModuleBus<TForm1>);

// Each call takes its port from PortName as it is then, and makes one whole sequence on it.
TEST_F(Form1Test, SetPortAndReadPortTakeThePortFromPortNameAtEachCall)
{
    start();
    // ReadPort(5) reads address 4 plus 1, the second-lowest byte of 0x0186A0, which is 0x86.
    clock.advance(1s); // the module at 4 on LPT2 counts 100000, 0x0186A0
    struct Case {
        const char* port;
        bool second;
    };
    // Only the exact text LPT2 selects the second port; lower case, inner or trailing spaces and
    // empty text all go to the first port, where nothing drives 5 and it reads 0xFF.
    for (const Case& c : {Case{"LPT2", true}, Case{"LPT1", false}, Case{"lpt2", false}, Case{"LPT 2", false},
                          Case{"LPT2 ", false}, Case{"", false}, Case{"LPT2", true}}) {
        SCOPED_TRACE(std::string("\"") + c.port + "\"");
        form->PortName = c.port;
        lpt1().clearRecord();
        // Both records are cleared, so each case shows only its own write and read.
        SimDriver::bench().lpt2().clearRecord();
        form->SetPort(9, 0x5A);
        const std::uint8_t byte = form->ReadPort(5);
        VirtualPort& used = c.second ? SimDriver::bench().lpt2() : lpt1();
        VirtualPort& other = c.second ? lpt1() : SimDriver::bench().lpt2();
        // Each port is decoded against its own base, so the register numbers compare alike on
        // either port.
        EXPECT_THAT(decodeBus(used.record(), used.base()),
                    ::testing::ElementsAre(RegisterOp{RegisterOp::Kind::Write, 9, 0x5A}, RegisterOp{RegisterOp::Kind::Read, 5, byte}));
        EXPECT_EQ(byte, c.second ? 0x86 : 0xFF) << "the byte that the module drove, or undriven lines";
        EXPECT_TRUE(other.record().empty());
    }
}

namespace {

// The register operations that a whole search makes on a port with a module at 132 alone.
std::vector<RegisterOp> searchOps()
{
    std::vector<RegisterOp> ops;
    // Bases 0 to 248 in steps of four: 63 probes of six operations each, 378 in all.
    for (int base = 0; base < 252; base += 4) {
        // The probe stops and resets the module before reading, so the module at 132 reads 0 while
        // every empty base reads 0xFF.
        const int byte = base == 132 ? 0 : 0xFF;
        ops.push_back({RegisterOp::Kind::Write, base, 0});
        ops.push_back({RegisterOp::Kind::Write, base + 2, 0});
        for (int offset = 0; offset < 4; ++offset)
            ops.push_back({RegisterOp::Kind::Read, base + offset, byte});
    }
    return ops;
}

} // namespace

// A tick, each button and a search make their register accesses as SetPort and ReadPort calls and in no
// other way: every sequence on the bus is one of those calls, in the order of the protocol.
TEST_F(Form1Test, EachActionReachesTheBusOnlyThroughSetPortAndReadPort)
{
    start();
    // Pausing stops the timer, so no tick of its own adds reads while the search's box is open.
    trigger("Pause1"); // no tick of the timer's own beneath the search's box
    clock.advance(1s); // the module at 132 counts 100000, 0x0186A0
    using Kind = RegisterOp::Kind;
    struct Case {
        const char* action;
        void (TForm1::*handler)();
        std::vector<RegisterOp> ops;
    };
    // The tick reads 132 to 135, lowest byte first: 0xA0, 0x86, 0x01, 0 is 0x0186A0.
    const Case cases[] = {
        {"tick", &TForm1::Timer1Timer, {{Kind::Read, 132, 0xA0}, {Kind::Read, 133, 0x86}, {Kind::Read, 134, 0x01}, {Kind::Read, 135, 0}}},
        {"Start", &TForm1::Button1Click, {{Kind::Write, 133, 0}}},
        {"Stop", &TForm1::Button2Click, {{Kind::Write, 132, 0}}},
        {"Reset", &TForm1::Button3Click, {{Kind::Write, 134, 0}}},
        {"search", &TForm1::Findaddress1Click, searchOps()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        lpt1().clearRecord();
        // The counters are read before and after, so only the handler's own calls are counted.
        const TForm1::RegisterCalls before = form->registerCalls();
        // A box the handler opens is closed, so the call returns.
        BoxCloser closer;
        (form.get()->*c.handler)();
        const TForm1::RegisterCalls after = form->registerCalls();
        const auto writes = std::count_if(c.ops.begin(), c.ops.end(), [](const RegisterOp& op) { return op.kind == Kind::Write; });
        EXPECT_EQ(after.writes - before.writes, writes);
        // Write and read counts matching the decoded sequence means each bus operation came from
        // exactly one SetPort or ReadPort call.
        EXPECT_EQ(after.reads - before.reads, static_cast<long>(c.ops.size()) - writes);
        EXPECT_EQ(decodeBus(lpt1().record(), 0x378), c.ops);
        // Nothing may reach the second port, since the port name is empty.
        EXPECT_TRUE(SimDriver::bench().lpt2().record().empty());
    }
}

// Each button writes its register, then steps the stopwatch on the clock at the click: Start a second after
// start-up keeps that second, Stop a second later holds two, Reset a second later holds 0.
TEST_F(Form1Test, ButtonsSendTheirCommandsAndStepTheStopwatch)
{
    start("[Setup]\nAddress=255\n");
    struct Case {
        const char* button;
        int reg;
        double held;
        bool counting;
    };
    // Register numbers wrap at address 255 as in the keyboard test: 0, 255 and 1.
    for (const Case& c : {Case{"Button1", 0, 1.0, true}, Case{"Button2", 255, 2.0, false},
                          Case{"Button3", 1, 0.0, false}}) {
        SCOPED_TRACE(c.button);
        lpt1().clearRecord();
        // Each click comes one second after the previous, so Start holds 1 s, Stop 2 s, and Reset
        // clears to 0.
        clock.advance(1s);
        QTest::mouseClick(child<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_THAT(decodeBus(lpt1().record(), 0x378), ::testing::ElementsAre(RegisterOp{RegisterOp::Kind::Write, c.reg, 0}));
        EXPECT_NEAR(form->HeldTime, c.held, 1e-6);
        // Every button sets the start time to the clock at the click.
        EXPECT_EQ(form->StartTime, clockSeconds(clock));
        EXPECT_EQ(form->Counting, c.counting);
    }
    EXPECT_EQ(form->InternalTime, 0.0) << "Reset while held shows 0";
}

TEST_F(Form1Test, FindAddressReportsInAnInformationBoxWhileTicksGoOn)
{
    start();
    QSignalSpy ticks(child<QTimer>("Timer1"), &QTimer::timeout);
    // The box stays open until two timer ticks have arrived.
    BoxCloser closer([&] { return ticks.count() >= 2; });
    const double startTime = form->StartTime;
    trigger("Findaddress1");
    const SeenBox& box = closer.seen();
    ASSERT_TRUE(box.shown);
    // The port name is empty, so it shows as nothing between the colon and the comma.
    EXPECT_EQ(box.text, "QX-580: printer port: , address: 132 ");
    EXPECT_EQ(box.title, "Information");
    EXPECT_EQ(box.format, Qt::PlainText) << "a port name from the settings file is not markup";
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_TRUE(box.okIsDefault);
    EXPECT_TRUE(box.okIsEscape);
    // The probes stopped and reset the module at 132, so the tick shows 0.
    EXPECT_EQ(label("Label3"), "0") << "the module on display was stopped and reset by the probes";
    EXPECT_EQ(form->PortName, "");
    EXPECT_EQ(form->ModuleAddress, 132);
    // The search leaves the stopwatch's start time and its counting state untouched.
    EXPECT_EQ(form->StartTime, startTime);
    EXPECT_TRUE(form->Counting);
}
