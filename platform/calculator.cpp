// Recursive descent over the grammar in the header. Every recursion (a
// parenthesis, a function's argument, a sign, the right side of "^") passes
// through `signed_` and counts one level there, so the depth bound holds
// for every nesting form.
//
// The trigonometric functions work in degrees, as every angle the user
// types does. Whole multiples of 30° (and of 45° for the tangent) take
// their exact values, so sin(180) is 0 and tan(45) is 1 rather than a
// rounding error away, and tan(90) fails instead of giving 1.6e16.
#include "platform/calculator.h"

#include <cmath>
#include <string>

#include "platform/c_numbers.h"
#include "platform/math_constants.h"

namespace {

constexpr int kMaxDepth = 256;

double sinDegrees(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360.0;
    if (r >= 360.0) // a tiny negative angle rounds up to a whole turn
        r = 0;
    if (std::fmod(r, 30.0) == 0) {
        const double half3 = std::sqrt(3.0) / 2;
        const double exact[12] = {0, 0.5, half3, 1, half3, 0.5, 0, -0.5, -half3, -1, -half3, -0.5};
        return exact[int(r / 30.0)];
    }
    return std::sin(r * kPi / 180.0);
}

double cosDegrees(double degrees)
{
    return sinDegrees(std::fmod(degrees, 360.0) + 90.0);
}

// NaN where the tangent is infinite, which fails the evaluation.
double tanDegrees(double degrees)
{
    double r = std::fmod(degrees, 180.0);
    if (r < 0)
        r += 180.0;
    if (r >= 180.0)
        r = 0;
    if (r == 0)
        return 0;
    if (r == 45)
        return 1;
    if (r == 90)
        return std::nan("");
    if (r == 135)
        return -1;
    return std::tan(r * kPi / 180.0);
}

double toDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

struct Function {
    const char* name;
    double (*apply)(double);
};

const Function kFunctions[] = {
    {"sqrt", [](double x) { return std::sqrt(x); }},
    {"sin", sinDegrees},
    {"cos", cosDegrees},
    {"tan", tanDegrees},
    {"asin", [](double x) { return toDegrees(std::asin(x)); }},
    {"acos", [](double x) { return toDegrees(std::acos(x)); }},
    {"atan", [](double x) { return toDegrees(std::atan(x)); }},
    {"abs", [](double x) { return std::fabs(x); }},
};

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

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    bool primary(double& result)
    {
        if (accept('(')) {
            return expression(result) && accept(')');
        }
        skipBlanks();
        if (isLetter(*p_))
            return named(result);
        return number(result);
    }

    // "pi" or a function of one parenthesised argument; names in any case.
    bool named(double& result)
    {
        std::string name;
        for (; isLetter(*p_); ++p_)
            name += *p_ >= 'A' && *p_ <= 'Z' ? char(*p_ - 'A' + 'a') : *p_;
        if (name == "pi") {
            result = kPi;
            return true;
        }
        for (const Function& f : kFunctions) {
            if (name != f.name)
                continue;
            double argument;
            if (!accept('(') || !expression(argument) || !accept(')'))
                return false;
            result = f.apply(argument);
            return finite(result);
        }
        return false;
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
        std::string token(start, q);
        char* end = nullptr;
        result = strtodC(token.c_str(), &end);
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
