#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "BufferedLineReader.h"
#include "error/base.h"
#include "error/duplicated_column_in_header.h"
#include "error/extra_column_in_header.h"
#include "error/header_missing.h"
#include "error/missing_column_in_header.h"
#include "error/no_digit.h"
#include "error/too_few_columns.h"
#include "error/too_many_columns.h"
#include "error/with_column_content.h"
#include "error/with_column_name.h"
#include "error/with_file_line.h"
#include "error/with_file_name.h"
#include "parse_double.h"

namespace io {

// Column policy of bind_columns (bits).
constexpr unsigned ExtraColumnsAllowed = 1;
constexpr unsigned MissingColumnsAllowed = 2;

// N wanted columns of a comma-separated file with a header line, chosen by their names, so one
// file can be read once per sensor triad with different columns. Fields are cut in place and
// parsed as numbers. Order of use: construct, bind_columns once, next_row until it returns
// false; after any exception the reader is good only for destruction.
template <unsigned N>
class ColumnReader : public BufferedLineReader
{
public:
    explicit ColumnReader(const char* path) : BufferedLineReader(path)
    {
        for (unsigned i = 0; i < N; ++i) {
            column_names[i] = "col" + std::to_string(i + 1);
            column_order.push_back(static_cast<int>(i));
            row[i] = nullptr;
        }
    }

    // Reads the header and maps its fields (trimmed of spaces) onto the N names.
    template <typename... Names>
    void bind_columns(unsigned policy, Names&&... names)
    {
        static_assert(sizeof...(Names) == N, "one name per wanted column");
        std::string wanted[N] = {std::string(std::forward<Names>(names))...};
        try {
            for (unsigned i = 0; i < N; ++i)
                column_names[i] = wanted[i];
            char* line = read_line();
            if (!line)
                throw error::header_missing();
            bool seen[N] = {};
            column_order.clear();
            while (line) {
                char* end = nullptr;
                char* const begin = next_field(line, end);
                char* const field = trim(begin, end);
                int index = -1;
                for (unsigned i = 0; i < N; ++i)
                    if (column_names[i] == field) {
                        index = static_cast<int>(i);
                        break;
                    }
                if (index >= 0) {
                    if (seen[index]) {
                        error::duplicated_column_in_header e;
                        e.set_column_name(field);
                        throw e;
                    }
                    seen[index] = true;
                } else if (!(policy & ExtraColumnsAllowed)) {
                    error::extra_column_in_header e;
                    e.set_column_name(field);
                    throw e;
                }
                column_order.push_back(index);
            }
            if (!(policy & MissingColumnsAllowed))
                for (unsigned i = 0; i < N; ++i)
                    if (!seen[i]) {
                        error::missing_column_in_header e;
                        e.set_column_name(column_names[i].c_str());
                        throw e;
                    }
        } catch (error::with_file_name& e) {
            e.set_file_name(file_name);
            throw;
        }
    }

    // Splits the next line and parses every wanted column the file has into its variable
    // (the variable of a column the file lacks is left as it is). False at the end.
    template <typename... Values>
    bool next_row(Values&... values)
    {
        static_assert(sizeof...(Values) == N, "one variable per wanted column");
        double* out[N] = {&values...};
        try {
            char* line = read_line();
            if (!line)
                return false;
            split_line(line);
            for (unsigned i = 0; i < N; ++i) {
                if (!row[i])
                    continue;
                try {
                    *out[i] = parse_double(row[i]);
                } catch (error::no_digit& e) {
                    e.set_column_content(row[i]);
                    e.set_column_name(column_names[i].c_str());
                    throw;
                }
            }
        } catch (error::base& e) {
            if (auto* named = dynamic_cast<error::with_file_name*>(&e))
                named->set_file_name(file_name);
            if (auto* lined = dynamic_cast<error::with_file_line*>(&e))
                lined->set_file_line(file_line);
            throw;
        }
        return true;
    }

private:
    // The field at the cursor, up to the next ',' (made NUL; the cursor moves past it) or the
    // end of the text (the cursor becomes null). end is set one past the field.
    static char* next_field(char*& line, char*& end)
    {
        assert(line != nullptr);
        char* begin = line;
        char* p = line;
        while (*p != ',' && *p != '\0')
            ++p;
        end = p;
        if (*p == ',') {
            *p = '\0';
            line = p + 1;
        } else {
            line = nullptr;
        }
        return begin;
    }

    // Without leading and trailing spaces (0x20 only).
    static char* trim(char* begin, char* end)
    {
        while (begin < end && *begin == ' ')
            ++begin;
        while (end > begin && end[-1] == ' ')
            --end;
        *end = '\0';
        return begin;
    }

    // Every line has exactly as many fields as the header.
    void split_line(char* line)
    {
        for (const int entry : column_order) {
            if (line == nullptr)
                throw error::too_few_columns();
            char* end = nullptr;
            char* field = next_field(line, end);
            if (entry != -1)
                row[entry] = trim(field, end);
        }
        if (line != nullptr)
            throw error::too_many_columns();
    }

    char* row[N];
    std::string column_names[N];
    std::vector<int> column_order;
};

}  // namespace io
