/*
 * Collects the texts that the program's message calls can show, by reading C++ sources as plain
 * text with regular expressions and bracket matching instead of a parser. ScanMessages loads the
 * files with their comments blanked, and Scanner::Run hands the first argument of each message
 * call to Resolve. Resolve takes the literals it finds there or follows a variable, parameter or
 * function back to them, in mutual recursion with ResolveIdentifier and ResolveCallers. What
 * cannot be traced is listed as unresolved. Positions are offsets into one file's blanked text and
 * mean nothing without its index. MessagePattern works apart from this and turns a printf text
 * into a regular expression.
 */
#include "MessageScanner.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// One loaded file. Scanner refers to it by its index in the sorted list.
struct Source
{
    QString path; // relative to the root
    QString code; // comments blanked, positions kept
};

// Blanks comments, keeping string and character literals and line breaks.
QString StripComments(const QString& text)
{
    // Decisions are made on text and blanks go into out, so both keep the same length and an
    // offset found later still gives the right line.
    QString out = text;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Literals are stepped over whole, so the slashes in "a//b" do not start a comment. A
        // backslash skips the character after it, which keeps an escaped quote from ending the
        // literal.
        if (c == '"' || c == '\'') {
            for (++i; i < n && text[i] != c; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            for (; i < n && text[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            for (; i + 1 < n && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] != '\n')
                    out[i] = ' ';
            if (i + 1 < n)
                out[i] = out[i + 1] = ' ';
            // Moves on to the closing slash; the loop's own step then passes it, so it cannot be
            // taken for the start of another comment.
            ++i;
        }
    }
    return out;
}

int LineOf(const QString& code, qsizetype pos)
{
    return static_cast<int>(code.left(pos).count('\n')) + 1;
}

// Skips a string or character literal starting at i; returns the index after it.
qsizetype SkipLiteral(const QString& code, qsizetype i)
{
    // An unterminated literal gives an index past the end of the text, so callers have to test
    // with < and not for equality.
    const QChar quote = code[i];
    for (++i; i < code.size() && code[i] != quote; ++i)
        if (code[i] == '\\')
            ++i;
    return i + 1;
}

// The index of the bracket closing the one at open (same kind), or -1.
qsizetype Closing(const QString& code, qsizetype open)
{
    // Counts brackets of the one kind and skips literals, so a ")" in a string does no harm. In
    // "f(a, (b))" with open at 1, the depth goes 1, 2 at index 5, 1 at index 7, and 0 at index 8,
    // which is returned.
    const QChar o = code[open];
    const QChar c = o == '(' ? ')' : o == '{' ? '}' : ']';
    int depth = 0;
    for (qsizetype i = open; i < code.size();) {
        const QChar ch = code[i];
        if (ch == '"' || ch == '\'') {
            i = SkipLiteral(code, i);
            continue;
        }
        if (ch == o)
            ++depth;
        else if (ch == c && --depth == 0)
            return i;
        ++i;
    }
    return -1;
}

// A half-open range: begin belongs to it, end does not.
struct Span
{
    qsizetype begin, end;
};

// The top-level arguments of the call whose '(' is at open.
std::vector<Span> Arguments(const QString& code, qsizetype open)
{
    std::vector<Span> args;
    const qsizetype close = Closing(code, open);
    if (close < 0)
        return args;
    qsizetype start = open + 1;
    // A comma separates arguments at depth 0 alone, so "(a, g(b, c))" gives two spans and not
    // three.
    int depth = 0;
    for (qsizetype i = open + 1; i < close;) {
        const QChar ch = code[i];
        if (ch == '"' || ch == '\'') {
            i = SkipLiteral(code, i);
            continue;
        }
        if (ch == '(' || ch == '{' || ch == '[')
            ++depth;
        else if (ch == ')' || ch == '}' || ch == ']')
            --depth;
        else if (ch == ',' && depth == 0) {
            args.push_back({ start, i });
            start = i + 1;
        }
        ++i;
    }
    // An empty pair of brackets gives no argument. Once a comma has been seen, the part after it
    // counts even if it is blank, so the indexes agree with the commas.
    if (!code.mid(start, close - start).trimmed().isEmpty() || !args.empty())
        args.push_back({ start, close });
    return args;
}

QString Decode(const QString& literal)
{
    QString out;
    // Runs from 1 to the last but one character, which drops the quotes. Apart from \n, \t and \r,
    // an escaped character stands for itself, as in \" and \\.
    for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            out += literal[i];
            continue;
        }
        const QChar e = literal[++i];
        out += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e == 'r' ? QChar('\r') : e;
    }
    return out;
}

// Runs of adjacent string literals in [begin, end), each run joined.
QStringList LiteralGroups(const QString& code, Span span)
{
    QStringList groups;
    QString current;
    // Tells whether a run is being gathered; the length of current would not do, since an empty
    // literal is a run too.
    bool open = false;
    for (qsizetype i = span.begin; i < span.end;) {
        const QChar ch = code[i];
        if (ch == '"') {
            const qsizetype after = SkipLiteral(code, i);
            current += Decode(code.mid(i, after - i));
            open = true;
            i = after;
            continue;
        }
        // Stepped over so that a quote written as a character, '"', does not open a string.
        if (ch == '\'') {
            i = SkipLiteral(code, i);
        } else {
            // Anything but white space ends the run. "a" "b" therefore gives the one text ab,
            // while c ? "a" : "b" gives two, because the colon closes the first. Blanked comments
            // are spaces and do not split a run.
            if (!ch.isSpace() && open) {
                groups << current;
                current.clear();
                open = false;
            }
            ++i;
        }
    }
    if (open)
        groups << current;
    return groups;
}

// A function definition or named lambda found by Headers. The parameters are raw text, cut at the
// commas; pos serves to tell the definition from a call of the same name.
struct Header
{
    QString name;
    QStringList params;
    qsizetype pos; // of the name
    Span body; // braces
    bool lambda;
};

class Scanner
{
public:
    explicit Scanner(std::vector<Source> sources)
        : m_sources(std::move(sources))
    { }

    MessageScan Run()
    {
        // Both alternatives end with the opening bracket, so the last matched character is where
        // Arguments has to start. The lookbehind keeps out longer names that end in
        // QuelShowMessage and names qualified with "::".
        static const QRegularExpression call(
            QStringLiteral(R"(UiServices\(\)\s*\.\s*(?:Show|Ask|ShowDetail)\s*\(|(?<![\w:])QuelShowMessage\s*\()"));
        for (size_t f = 0; f < m_sources.size(); ++f) {
            const QString& code = m_sources[f].code;
            for (auto it = call.globalMatch(code); it.hasNext();) {
                const auto m = it.next();
                const qsizetype open = m.capturedEnd() - 1;
                if (IsDeclaration(code, m.capturedStart()))
                    continue;
                const auto args = Arguments(code, open);
                if (args.empty())
                    continue;
                // The place of the message call is fixed here and passed along unchanged, so a
                // text found in another function or file is still reported where it is shown.
                Resolve(f, args[0], Where(f, m.capturedStart()), 0);
            }
        }
        return m_result;
    }

private:
    QString Where(size_t f, qsizetype pos) const
    {
        return QStringLiteral("%1:%2").arg(m_sources[f].path).arg(LineOf(m_sources[f].code, pos));
    }

    // name( ... ) preceded by a type word: a declaration or definition, not a call.
    static bool IsDeclaration(const QString& code, qsizetype nameStart)
    {
        // Looks at the word just before the name, past an optional class qualifier. "void Foo(" is
        // taken as a declaration, "return Foo(" as a call because return is in the list, and "x =
        // Foo(" as a call because no type word comes before the name.
        static const QRegularExpression typeBefore(QStringLiteral(R"(([\w>*&]+)\s*(?:\w+::)?$)"));
        const auto m = typeBefore.match(code.left(nameStart));
        if (!m.hasMatch())
            return false;
        static const QStringList notTypes { "return", "else", "case", "new", "throw", "do" };
        return !notTypes.contains(m.captured(1));
    }

    void Add(const QStringList& texts, const QString& where)
    {
        // Each literal becomes a message of its own, so both branches of a ?: are reported from
        // the same place.
        for (const QString& t : texts)
            m_result.messages.push_back({ t, where });
    }

    std::vector<Header> Headers(size_t f) const
    {
        // Needs a parameter list without inner brackets and, after optional qualifiers, an opening
        // brace. A declaration ending in a semicolon is therefore not matched.
        static const QRegularExpression named(QStringLiteral(
            R"(\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>]+\s*)?\{)"));
        static const QRegularExpression lambda(
            QStringLiteral(R"(\b(\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)\s*(?:mutable\s*)?(?:->\s*[\w:<>]+\s*)?\{)"));
        // Statements such as "if (x) {" have the same shape as a definition and are told apart by
        // these words.
        static const QStringList keywords { "if", "for", "while", "switch", "catch", "return" };
        std::vector<Header> headers;
        const QString& code = m_sources[f].code;
        for (const auto* re : { &named, &lambda }) {
            for (auto it = re->globalMatch(code); it.hasNext();) {
                const auto m = it.next();
                if (keywords.contains(m.captured(1)))
                    continue;
                const qsizetype brace = m.capturedEnd() - 1;
                const qsizetype close = Closing(code, brace);
                if (close < 0)
                    continue;
                QStringList params = m.captured(2).split(',');
                // The body runs from its opening to its closing brace. The comparison of addresses
                // records which of the two expressions matched.
                headers.push_back({ m.captured(1), params, m.capturedStart(1), { brace, close }, re == &lambda });
            }
        }
        return headers;
    }

    // The literals of the bodies of every function named name.
    QStringList FunctionLiterals(const QString& name) const
    {
        // Goes by name alone, so overloads and functions of that name in other classes add their
        // literals too, whether or not they are returned.
        QStringList texts;
        for (size_t f = 0; f < m_sources.size(); ++f)
            for (const Header& h : Headers(f))
                if (h.name == name && !h.lambda)
                    texts << LiteralGroups(m_sources[f].code, h.body);
        return texts;
    }

    void Resolve(size_t f, Span arg, const QString& where, int depth)
    {
        const QString& code = m_sources[f].code;
        // Literals in the argument settle it at once, wherever they stand in it: for Format("At
        // %d", n) the text is the format string, and n is not followed.
        const QStringList literals = LiteralGroups(code, arg);
        if (!literals.isEmpty()) {
            Add(literals, where);
            return;
        }
        const QString expr = code.mid(arg.begin, arg.end - arg.begin).trimmed();
        static const QRegularExpression identifier(QStringLiteral(R"(^(\w+)(?:\.c_str\(\))?$)"));
        // Takes the name before the first bracket, past any object or scope:
        // m_doc->ErrorText(code) gives ErrorText.
        static const QRegularExpression callExpr(QStringLiteral(R"(^[\w.:>\-]*?(\w+)\s*\()"));
        const auto id = identifier.match(expr);
        // The limit ends chases that would go round for ever, such as a function that calls itself
        // with its own parameter. A true result means that the trail was taken up; a dead end
        // further along makes its own unresolved entry.
        if (depth < 6 && id.hasMatch() && ResolveIdentifier(f, id.captured(1), arg.begin, where, depth))
            return;
        if (const auto c = callExpr.match(expr); c.hasMatch() && !id.hasMatch()) {
            const QStringList texts = FunctionLiterals(c.captured(1));
            if (!texts.isEmpty()) {
                Add(texts, where);
                return;
            }
        }
        // Names the place where the trail ended, not the message call it began with, as that is
        // where the text has to be looked for.
        m_result.unresolved << QStringLiteral("%1: %2").arg(Where(f, arg.begin), expr);
    }

    bool ResolveIdentifier(size_t f, const QString& name, qsizetype pos, const QString& where, int depth)
    {
        const QString& code = m_sources[f].code;
        // The innermost function or lambda around pos.
        const Header* enclosing = nullptr;
        // Kept in a local because enclosing points into it.
        const std::vector<Header> headers = Headers(f);
        // Of the bodies around pos, the one that begins last is the innermost, since bodies nest.
        for (const Header& h : headers)
            if (h.body.begin < pos && pos < h.body.end && (!enclosing || h.body.begin > enclosing->body.begin))
                enclosing = &h;
        // The name has to end the parameter or be followed by a default value, so "const QString&
        // text = x" matches text but not QString.
        const QRegularExpression param(QStringLiteral(R"(\b%1\s*(=.*)?$)").arg(name));
        if (enclosing) {
            for (qsizetype i = 0; i < enclosing->params.size(); ++i) {
                if (!param.match(enclosing->params[i].trimmed()).hasMatch())
                    continue;
                // For a parameter the callers decide, and assignments inside the body are not
                // considered.
                return ResolveCallers(f, *enclosing, static_cast<int>(i), where, depth);
            }
        }
        // The last assignment before pos within the enclosing function.
        const QRegularExpression assignment(QStringLiteral(R"(\b%1\s*(?:\[\s*\])?\s*=(?!=))").arg(name));
        // Starts at the body, so that a variable of the same name in an earlier function is not
        // picked up. Outside a function the search begins at the top of the file.
        const qsizetype from = enclosing ? enclosing->body.begin : 0;
        qsizetype last = -1;
        qsizetype lastEnd = -1;
        // Keeps overwriting the match, which leaves the last one before pos in text order. The
        // lookahead rules out comparisons with ==.
        for (auto it = assignment.globalMatch(code.left(pos), from); it.hasNext();) {
            const auto m = it.next();
            last = m.capturedStart();
            lastEnd = m.capturedEnd();
        }
        if (last >= 0) {
            qsizetype end = lastEnd;
            // Finds the semicolon that ends the statement. Literals and bracketed parts are jumped
            // over, so the one inside Format("a; b", n) does not cut the expression short.
            while (end < code.size() && code[end] != ';') {
                if (code[end] == '"' || code[end] == '\'')
                    end = SkipLiteral(code, end);
                else if (code[end] == '(' && Closing(code, end) > 0)
                    end = Closing(code, end) + 1;
                else
                    ++end;
            }
            Resolve(f, { lastEnd, end }, where, depth + 1);
            return true;
        }
        // A named constant, anywhere in the sources.
        if (name.size() > 1 && name[0] == 'k' && name[1].isUpper()) {
            const QRegularExpression constant(QStringLiteral(R"(\b%1\s*(?:\[\s*\])?\s*=\s*(?="))").arg(name));
            // The first file in path order with a matching definition wins. The lookahead demands
            // a literal after the equals sign and leaves the match end on its opening quote, where
            // the span begins.
            for (size_t g = 0; g < m_sources.size(); ++g) {
                const auto m = constant.match(m_sources[g].code);
                if (!m.hasMatch())
                    continue;
                qsizetype end = m.capturedEnd();
                while (end < m_sources[g].code.size() && m_sources[g].code[end] != ';')
                    end = m_sources[g].code[end] == '"' ? SkipLiteral(m_sources[g].code, end) : end + 1;
                Add(LiteralGroups(m_sources[g].code, { m.capturedEnd(), end }), where);
                return true;
            }
        }
        return false;
    }

    // Every call of the function or lambda h, its index-th argument resolved.
    bool ResolveCallers(size_t f, const Header& h, int index, const QString& where, int depth)
    {
        bool any = false;
        // Rejects just longer names ending in this one, so calls through an object or scope, as in
        // view.Show(, are found too.
        const QRegularExpression callOf(QStringLiteral(R"((?<![\w])%1\s*\()").arg(h.name));
        for (size_t g = 0; g < m_sources.size(); ++g) {
            // A lambda's name means nothing outside its own file.
            if (h.lambda && g != f)
                continue;
            const QString& code = m_sources[g].code;
            for (auto it = callOf.globalMatch(code); it.hasNext();) {
                const auto m = it.next();
                // The definition itself looks like a call and would otherwise be resolved as one,
                // with its parameter as the argument.
                if (g == f && m.capturedStart() == h.pos)
                    continue;
                const qsizetype open = m.capturedEnd() - 1;
                if (IsDeclaration(code, m.capturedStart()))
                    continue;
                const auto args = Arguments(code, open);
                // A call with fewer arguments, such as one that relies on a default value, has
                // nothing to resolve at this index.
                if (index >= static_cast<int>(args.size()))
                    continue;
                // Set even if the argument then proves untraceable, since Resolve records that
                // itself. With no usable call the result is false and the parameter is listed as
                // unresolved.
                any = true;
                Resolve(g, args[static_cast<size_t>(index)], where, depth + 1);
            }
        }
        return any;
    }

    std::vector<Source> m_sources;
    // Grows throughout the recursion and is not cleared, so a Scanner is good for one Run.
    MessageScan m_result;
};

} // namespace

MessageScan ScanMessages(const QString& root, const QStringList& dirs)
{
    std::vector<Source> sources;
    for (const QString& dir : dirs) {
        QDirIterator it(root + "/" + dir, { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be read is passed over without a report.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Cuts off root and the slash after it, so root has to be given without a trailing
            // slash for paths like "app/main.cpp".
            sources.push_back({ path.mid(root.size() + 1), StripComments(QString::fromUtf8(file.readAll())) });
        }
    }
    // Directory order is not fixed. Sorting gives the same report on every machine and settles
    // which definition of a constant counts as first.
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return Scanner(std::move(sources)).Run();
}

QString MessagePattern(const QString& text)
{
    // Covers flags, width, precision, length and type, so %6.1f is a single conversion; %% matches
    // as well and is told apart below.
    static const QRegularExpression conversion(
        QStringLiteral(R"(%[-+ #0]*(?:\d+|\*)?(?:\.\d+)?(?:hh|h|ll|l|L|z)?[diouxXeEfgGcsp%])"));
    QString pattern;
    for (qsizetype i = 0; i < text.size();) {
        // Anchored at i, so that a conversion further on is not matched early and the text before
        // it skipped.
        const auto m
            = conversion.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            // Stands for a value of at least one character, taken as short as possible. A dot does
            // not match a line break, so a value cannot run over a line end.
            pattern += m.captured() == QLatin1String("%%") ? QStringLiteral("%") : QStringLiteral(".+?");
            i = m.capturedEnd();
        } else if (text[i].isSpace()) {
            // A whole run of white space becomes one \s+, so a message with a blank line still
            // matches where the guide has a single space or wraps the line.
            while (i < text.size() && text[i].isSpace())
                ++i;
            pattern += QStringLiteral("\\s+");
        } else {
            // Escaped so that characters such as "(", "?" or "." in a message match themselves.
            pattern += QRegularExpression::escape(QString(text[i]));
            ++i;
        }
    }
    return pattern;
}
