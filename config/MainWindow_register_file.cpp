// Register configuration files (".klrc"): the register map's rows saved as shown, and loaded
// back into the rows of a sensor of the same family, to be written with Write Map.
#include "MainWindow.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>

#include <cerrno>
#include <utility>

#include "DialogSteps.h"
#include "Dialogs.h"
#include "RegisterFileLine.h"
#include "TreeModel.h"
#include "ui_MainWindow.h"

namespace {

const QString file_title = QStringLiteral("Load sensor registery");
const QString save_title = QStringLiteral("Save sensor registery");
const QString file_filter = QStringLiteral("Norvane registery configuration file (*.klrc)");
const QString open_failed = QStringLiteral("Load sensor registery file failed. select a valid file.");
const QString rows_differ = QStringLiteral("Load sensor registery file corrupted. select a valid file.");
const QString fields_differ = QStringLiteral("Load sensor registery file failed. file is corrupted. select a valid file.");

// A number wider than the sensor's registers would reach the sensor cut to a value the file
// does not hold: such a file is refused, naming its line (the sensor line is line 1).
QString too_wide(int line_number, const char* field, const QString& text, int width)
{
    return QStringLiteral("Load sensor registery file failed. line %1: the %2 \"%3\" does not fit the sensor's "
                          "%4-bit registers. select a valid file.")
        .arg(line_number)
        .arg(QLatin1String(field), text.trimmed())
        .arg(width);
}

// Longest sensor line and register line read at once; a longer one is read as several.
constexpr qint64 sensor_line_limit = 100;
constexpr qint64 register_line_limit = 1000;

// Whether nothing but blank lines follows in `file`.
bool rest_is_blank(QFile& file)
{
    while (!file.atEnd()) {
        if (!RegisterFileLine::is_blank(RegisterFileLine::read_line(file, register_line_limit)))
            return false;
    }
    return true;
}

} // namespace

void MainWindow::on_pushButton_save_registery_clicked()
{
    if (!txb->register_map_locked)
        on_pushButton_lock_clicked();
    const QString file_name =
        DialogSteps::ask_save_name(this, save_title,
                                   ui->comboBox_sensor->currentText() + QStringLiteral("-Registery-Configuration"),
                                   QStringLiteral(".klrc"), file_filter);
    if (file_name.isEmpty() || DialogSteps::refused_to_write(this, save_title, file_name))
        return;

    QByteArray text = RegisterFileLine::sensor_line(ui->comboBox_family->currentText(), ui->comboBox_sensor->currentText());
    for (int row = 0; row < reg_map_model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells << register_cell_text(row, column);
        text += RegisterFileLine::register_line(cells);
    }

    // Written aside and put in place whole: a write that fails (a full disk) leaves no cut file.
    // The text sits in the file's buffer until the flush, and commit() does not report a flush
    // that fails, so the flush is checked on its own; the uncommitted file is removed with it.
    QSaveFile file(file_name);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        errno = 0;
        if (file.write(text) != text.size() || !file.flush()) {
            // After a failed flush the file's own text is "Unknown error"; the system's is in errno.
            reason = errno != 0 ? qt_error_string(errno) : file.errorString();
        } else if (!file.commit()) {
            reason = file.errorString();
        }
    }
    if (!reason.isNull())
        DialogSteps::show_box(this, QMessageBox::Warning, save_title,
                              QStringLiteral("Save sensor registery file failed. Cannot write %1: %2.")
                                  .arg(QDir::toNativeSeparators(file_name), reason));
}

void MainWindow::on_pushButton_load_registery_clicked()
{
    load_registery(Dialogs::current().open_file_name(this, file_title, DialogSteps::start_folder(), file_filter));
}

bool MainWindow::load_registery(QString file_name)
{
    // An empty name is a cancelled dialog: nothing to say.
    if (file_name.isEmpty())
        return false;
    if (DialogSteps::refused_to_read(this, file_title, file_name))
        return false;
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        DialogSteps::show_box(this, QMessageBox::Warning, file_title, open_failed);
        return false;
    }
    if (!txb->register_map_locked)
        on_pushButton_lock_clicked();
    // Nothing of the file is applied; the toggle unlocks the map, whatever it was before.
    const auto refuse = [this](const QString& text) {
        DialogSteps::show_box(this, QMessageBox::Warning, file_title, text);
        on_pushButton_lock_clicked();
        return false;
    };

    const RegisterFileLine::Sensor sensor =
        RegisterFileLine::parse_sensor_line(RegisterFileLine::read_line(file, sensor_line_limit));
    if (sensor.family != ui->comboBox_family->currentText())
        return refuse(QStringLiteral("current sensor family and loaded registery configuration file sensor family is "
                                     "not equal. cannot load it."));
    const int model_index = ui->comboBox_sensor->findText(sensor.model);
    if (model_index < 0)
        return refuse(QStringLiteral("current sensor model and loaded registery configuration file sensor model is not "
                                     "equal. cannot load it."));

    // Every line is checked against its row before any value is shown.
    const int width = register_width();
    const uint32_t widest = width == 16 ? 0xFFFFu : 0xFFu;
    QList<std::pair<int, uint16_t>> loaded;
    for (int k = 0; !file.atEnd(); ++k) {
        const QByteArray bytes = RegisterFileLine::read_line(file, register_line_limit);
        // Blank lines at the end (an editor's last line end) hold nothing; one before a register
        // line is a corrupted line.
        if (RegisterFileLine::is_blank(bytes)) {
            if (rest_is_blank(file))
                break;
            return refuse(rows_differ);
        }
        const RegisterFileLine::Register line = RegisterFileLine::parse_register_line(bytes);
        QRegistry::Register_t row(0, QString(), 0, 0, 8);
        if (!read_register_row(k, &row))
            return refuse(rows_differ);
        bool ok = false;
        const uint32_t address = parse_register_text(line.address, &ok);
        if (ok && address > widest)
            return refuse(too_wide(k + 2, "address", line.address, width));
        if (!ok || address != row.address)
            return refuse(rows_differ);
        if (line.name != row.name)
            return refuse(fields_differ);
        const uint32_t value = parse_register_text(line.value, &ok);
        if (!ok)
            return refuse(fields_differ);
        if (value > widest)
            return refuse(too_wide(k + 2, "value", line.value, width));
        const QRegistry::Register_t* reg = txb->registry.find_register(row.address);
        if (reg && reg->access != 'r')
            loaded.append({k, uint16_t(value)});
    }

    restore_register_rows();
    for (const auto& [row, value] : std::as_const(loaded)) {
        uint16_t address = 0;
        if (!register_cell_value(row, 0, &address))
            continue;
        if (const QRegistry::Register_t* reg = txb->registry.find_register(address)) {
            QRegistry::Register_t shown = *reg;
            shown.value = value;
            format_register_row(row, shown);
        }
    }
    // Selected, not activated: choosing the model by hand does more than the file asks.
    if (ui->comboBox_sensor->currentIndex() != model_index)
        ui->comboBox_sensor->setCurrentIndex(model_index);
    DialogSteps::show_box(this, QMessageBox::Information, file_title,
                          QStringLiteral("sensor registery configuration file successfully loaded. click on \"Write "
                                         "Map\" to apply configuration on sensor."));
    return true;
}
