#pragma once

// Indexes of the pages of the window's three tab widgets, in the order of the form.

enum ChartsTab : int {
    charts_tab_realtime = 0,
    charts_tab_full_view = 1,
    charts_tab_data_analysis = 2,
    charts_tab_allan_variance = 3,
    charts_tab_3d = 4,
    charts_tab_calibration = 5,
    charts_tab_record_file = 6,
};

enum ToolsTab : int {
    tools_tab_record = 0,
    tools_tab_sd = 1,
    tools_tab_ble = 2,
    tools_tab_current = 3,
    tools_tab_magnet = 4,
    tools_tab_update = 5,
};

enum ConfRegTab : int {
    conf_reg_tab_config = 0,
    conf_reg_tab_map = 1,
};
