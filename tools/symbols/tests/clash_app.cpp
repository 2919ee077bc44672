// One side of the check's own test: a class that the other side defines
// again under the same name, unless CLASH_NAMESPACE puts it in a room of its own.
#ifdef CLASH_NAMESPACE
inline namespace CLASH_NAMESPACE {
#endif

class Logger {
public:
    virtual ~Logger();
    int write(int line);
};

Logger::~Logger() = default;

int Logger::write(int line)
{
    return line + 1;
}

#ifdef CLASH_NAMESPACE
} // namespace CLASH_NAMESPACE
#endif
