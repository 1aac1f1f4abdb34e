// bench_load's program linked with KvFoundation2's own libraries but not with KvFoundation2.
int main()
{
    return 0;
}
