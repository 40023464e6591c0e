#pragma once

// Offsets into QTXB::channel_flags, one flag per chart line. A group's axes follow its first
// offset: x, y, z (the magnetometer's norm after its z, the interrupt lines 0, 1, 2).
enum ChannelFlag : int {
    accel_flag = 0,
    angular_accel_flag = 3,
    gyro_flag = 6,
    interrupt_flag = 9,
    spare_flag = 12,  // never used
    temperature_flag = 13,
    external_adc_flag = 14,
    magnet_flag = 15,
    magnet_norm_flag = 18,
    magnet_temperature_flag = 19,
    channel_flag_count = 20,
};
