#include "QUpdate.h"

QUpdate::QUpdate()
    : QObject(nullptr)
{
}

QUpdate::~QUpdate() = default;

bool QUpdate::verify_block(const QParser::Message_t&)
{
    return false;
}

void QUpdate::on_board_id(const QParser::Message_t&) {}
void QUpdate::run_step() {}
void QUpdate::on_negative_reply() {}
void QUpdate::on_mode_reply() {}
