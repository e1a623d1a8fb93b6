// Recursive descent over the grammar in the header. Every recursion (a
// parenthesis, a sign, the right side of "^") passes through `signed_` and
// counts one level there, so the depth bound holds for every nesting form.
#include "platform/calculator.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

constexpr int kMaxDepth = 256;

class Parser {
public:
    explicit Parser(const char* text) : p_(text) {}

    bool statement(double& result)
    {
        if (!expression(result))
            return false;
        skipBlanks();
        if (*p_ == ';') {
            ++p_;
            skipBlanks();
        }
        return *p_ == '\0';
    }

private:
    const char* p_;
    int depth_ = 0;

    static bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipBlanks()
    {
        while (isBlank(*p_))
            ++p_;
    }

    // Takes `c` when it is the next token.
    bool accept(char c)
    {
        skipBlanks();
        if (*p_ != c)
            return false;
        ++p_;
        return true;
    }

    static bool finite(double v) { return std::isfinite(v); }

    bool expression(double& result)
    {
        if (!term(result))
            return false;
        while (true) {
            bool plus = accept('+');
            if (!plus && !accept('-'))
                return true;
            double rhs;
            if (!term(rhs))
                return false;
            result = plus ? result + rhs : result - rhs;
            if (!finite(result))
                return false;
        }
    }

    bool term(double& result)
    {
        if (!signed_(result))
            return false;
        while (true) {
            bool times = accept('*');
            if (!times && !accept('/'))
                return true;
            double rhs;
            if (!signed_(rhs))
                return false;
            if (!times && rhs == 0.0)
                return false;
            result = times ? result * rhs : result / rhs;
            if (!finite(result))
                return false;
        }
    }

    bool signed_(double& result)
    {
        if (++depth_ > kMaxDepth + 1) // the outermost level is no nesting
            return false;
        bool ok;
        if (accept('-')) {
            ok = signed_(result);
            result = -result;
        } else if (accept('+')) {
            ok = signed_(result);
        } else {
            ok = power(result);
        }
        --depth_;
        return ok;
    }

    bool power(double& result)
    {
        if (!primary(result))
            return false;
        if (!accept('^'))
            return true;
        double exponent;
        if (!signed_(exponent))
            return false;
        result = std::pow(result, exponent);
        return finite(result);
    }

    bool primary(double& result)
    {
        if (accept('(')) {
            return expression(result) && accept(')');
        }
        return number(result);
    }

    bool number(double& result)
    {
        skipBlanks();
        const char* start = p_;
        const char* q = p_;
        while (isDigit(*q))
            ++q;
        bool intDigits = q != start;
        bool fracDigits = false;
        if (*q == '.') {
            ++q;
            const char* f = q;
            while (isDigit(*q))
                ++q;
            fracDigits = q != f;
        }
        if (!intDigits && !fracDigits)
            return false;
        if (*q == 'e' || *q == 'E') {
            const char* e = q + 1;
            if (*e == '+' || *e == '-')
                ++e;
            if (isDigit(*e)) {
                while (isDigit(*e))
                    ++e;
                q = e;
            }
        }
        // strtod in the C locale, whatever the program's locale says about
        // the decimal point; it sees exactly the token scanned above.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        std::string token(start, q);
        char* end = nullptr;
        result = strtod_l(token.c_str(), &end, cLocale);
        if (end != token.c_str() + token.size() || !finite(result))
            return false; // overflow; an underflow to 0 or a subnormal is kept
        p_ = q;
        return true;
    }
};

} // namespace

int cvsMacroGetScriptValueReal(const char* textCp932, double* value)
{
    if (!textCp932 || !value)
        return 0;
    double result = 0.0;
    Parser parser(textCp932);
    if (!parser.statement(result))
        return 0;
    *value = result;
    return 1;
}
