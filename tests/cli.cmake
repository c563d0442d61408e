sparkburn_test(cli_test cli)
