#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class FormNode;

// The main window's form as tables: the top bar, the seven chart pages with their 29 chart
// groups, the option rows, the sensor column and the tool tabs. build() returns the whole tree
// in creation order; the form writer turns it into app/MainWindow.ui.
class MainForm
{
public:
    static std::unique_ptr<FormNode> build();

private:
    struct ChartGroup
    {
        const char* quantity;
        int minimum_height;
        bool inverted;   // vertical scroll bar drawn with its maximum at the top
    };

    struct CheckBox
    {
        const char* name;
        const char* text;
        const char* tool_tip;   // null: none
    };

    // One row of the magnetometer settings grid.
    struct ComboRow
    {
        int row;
        const char* label;
        const char* text;
        const char* combo;
        QStringList items;
        int current;
    };

    static std::unique_ptr<FormNode> widget(const char* className, const QString& name);
    static std::unique_ptr<FormNode> layout(const char* className, const QString& name);
    static std::unique_ptr<FormNode> spacer(const QString& name, bool horizontal, const char* sizeType,
                                            int width, int height);

    static void addChartGroups(FormNode& splitter, const char* page, const ChartGroup* groups, int count,
                               const char* const* layoutNames = nullptr);
    static FormNode& addCheckBoxes(FormNode& layout, const CheckBox* boxes, int count, bool checked);
    static FormNode& addChartPage(FormNode& tabs, const char* page, const char* title, const QString& toolTip,
                                  const char* pageLayout, const char* contentsLayout);
    static void addBufferingPanel(FormNode& layout, const char* page, const char* groupName,
                                  const char* layoutName, bool fullView);

    static void addTopBar(FormNode& column);
    static void addStreamPages(FormNode& tabs);
    static void addAllanPage(FormNode& tabs);
    static void add3dPage(FormNode& tabs);
    static void addCalibrationPage(FormNode& tabs);
    static void addRecordFilePage(FormNode& tabs);
    static void addSharedOptionRow(FormNode& column);
    static void addSensorPane(FormNode& splitter);
    static void addToolTabs(FormNode& splitter);
    static void addRecordTab(FormNode& tabs);
    static void addSdTab(FormNode& tabs);
    static void addBleTab(FormNode& tabs);
    static void addCurrentTab(FormNode& tabs);
    static void addMagnetTab(FormNode& tabs);
    static void addUpdateTab(FormNode& tabs);
};
