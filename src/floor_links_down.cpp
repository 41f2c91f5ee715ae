// The program each floor's library is linked into whole (src/CMakeLists.txt):
// it is never run; that it links is the check.
int main()
{
    return 0;
}
